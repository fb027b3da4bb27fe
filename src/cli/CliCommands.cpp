/*
 * The table of command-line commands: each entry holds a name, its usage line, a flag that is set
 * only for print and report, and the function that runs it. A caller looks a command up here by
 * name and passes the session and remaining arguments to that function.
 */
#include "CliCommands.h"

const QList<CliCommand>& cliCommands()
{
    // A function-local static is built once, on the first call, and every later call returns a
    // reference to that same list in this order.
    static const QList<CliCommand> commands = {
        {"info", "info                                  engine, database and the row count of every table", false, cliInfo},
        {"check", "check [--deep]                        schema version, tables, triggers, sales totals against their lines per month, stored amounts and (SQLite) PRAGMA integrity_check; --deep also every line has its header, codes are unique, receipt lines name their client's sales outs, document totals equal their lines", false, cliCheck},
        {"print", "print --template NAME --data FILE.csv [--data2 FILE.csv] [--set Name=text]… [--default-layout] --pdf OUT.pdf", true, cliPrint},
        {"backup", "backup [--dir DIR]                    a full copy of the database as dp<yyyymmdd>.back; prints the file", false, cliBackup},
        {"restore", "restore FILE --yes                    replaces the database with a backup, all or nothing", false, cliRestore},
        {"clear", "clear [--orders --sales-out --returns --receipts --clients --employees --goods --codes] --yes", false, cliClear},
        {"import", "import goods|clients FILE [--sheet NAME] [--map 'F_Code=货品编码']…", false, cliImport},
        {"doc", "doc new KIND --json FILE|- [--over-credit] | show CODE | list KIND [--day D | --from D --to D] | check|uncheck|delete CODE | invoice CODE --date D --type T --number N|--clear | from-order XDDCODE | open-orders --client NAME [--outstanding positive,zero,negative] | receivables --client NAME  [--format json|csv] [--operator CODE]", false, cliDoc},
        {"report", "report --list | NAME [--from yyyy-MM-dd] [--to yyyy-MM-dd] [filters] [--format csv|json|xlsx|pdf] [--out FILE]", true, cliReport},
    };
    return commands;
}
