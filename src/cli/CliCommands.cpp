#include "CliCommands.h"

const QList<CliCommand>& cliCommands()
{
    static const QList<CliCommand> commands = {
        {"info", "info                                  engine, database and the row count of every table", false, cliInfo},
        {"check", "check                                 schema version, tables and (SQLite) PRAGMA integrity_check", false, cliCheck},
        {"print", "print --template NAME --data FILE.csv [--data2 FILE.csv] [--set Name=text]… --pdf OUT.pdf", true, cliPrint},
    };
    return commands;
}
