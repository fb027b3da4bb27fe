#include "CliCommands.h"

const QList<CliCommand>& cliCommands()
{
    static const QList<CliCommand> commands = {
        {"info", "info                                  engine, database and the row count of every table", false, cliInfo},
        {"doc", "doc new KIND --json FILE|- | show CODE | list KIND [--day D | --from D --to D] | check|uncheck|delete CODE | invoice CODE --date D --type T --number N|--clear  [--format json|csv] [--operator CODE]", false, cliDoc},
        {"print", "print --template NAME --data FILE.csv [--data2 FILE.csv] [--set Name=text]… --pdf OUT.pdf", true, cliPrint},
    };
    return commands;
}
