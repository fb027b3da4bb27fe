#include "CliCommands.h"

const QList<CliCommand>& cliCommands()
{
    static const QList<CliCommand> commands = {
        {"info", "info                                  engine, database and the row count of every table", false, cliInfo},
        {"print", "print --template NAME --data FILE.csv [--data2 FILE.csv] [--set Name=text]… --pdf OUT.pdf", true, cliPrint},
        {"report", "report --list | NAME [--from yyyy-MM-dd] [--to yyyy-MM-dd] [filters] [--format csv|json|xlsx|pdf] [--out FILE]", true, cliReport},
    };
    return commands;
}
