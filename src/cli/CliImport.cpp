// tarvo-cli import goods|clients FILE [--sheet NAME] [--map 'F_Code=货品编码' …]

#include "CliCommands.h"

#include "DataDm.h"
#include "ExcelImport.h"

#include <QCommandLineParser>

// Imports one worksheet of a workbook into the goods or clients table from the command line. It
// checks the arguments, logs in for the matching action, opens the workbook, picks the sheet and
// loads the stored column mappings for the table. Each --map then overrides a mapping, and
// ImportSheet writes the rows and reports how many went in. Usage errors return 2, failures while
// running return 1, and success returns 0.
int cliImport(CliSession& session, const QStringList& args)
{
    QCommandLineParser p;
    const QCommandLineOption sheetOpt(QStringLiteral("sheet"), QStringLiteral("worksheet (default: the first)"),
                                      QStringLiteral("NAME"));
    const QCommandLineOption mapOpt(QStringLiteral("map"),
                                    QStringLiteral("FIELD=HEADER: the worksheet column for a table column (empty: not imported)"),
                                    QStringLiteral("FIELD=HEADER"));
    p.addOptions({sheetOpt, mapOpt});
    if (!cliParse(p, "import", args))
        return 2;
    const QStringList pos = p.positionalArguments();
    const QString kind = pos.value(0);
    if (pos.size() != 2 || (kind != QLatin1String("goods") && kind != QLatin1String("clients"))) {
        cliErr(QStringLiteral("用法：import goods|clients FILE [--sheet NAME] [--map FIELD=HEADER]…"));
        return 2;
    }
    const QString table = kind == QLatin1String("goods") ? QStringLiteral("t_goods") : QStringLiteral("t_client");
    QString error;
    const bool goods = table == QLatin1String("t_goods");
    // Goods and clients each need their own action permission, and a refused login ends the
    // command with 1 before any file is opened.
    if (!session.loginFor(goods ? QStringLiteral("Action106") : QStringLiteral("Action107"),
                          goods ? QStringLiteral("导入货品资料") : QStringLiteral("导入客户资料")))
        return 1;
    TdmData* dm = session.connect();
    std::unique_ptr<WorkbookReader> book = ExcelImport::OpenWorkbook(dm->db(), pos.at(1), &error);
    if (!book) {
        cliErr(ExcelImportText::NoSource + QLatin1Char(' ') + error);
        return 1;
    }
    // Without --sheet the first sheet is used, and a workbook with no sheets gives an empty name
    // that fails the check below.
    const QString sheetName = p.isSet(sheetOpt) ? p.value(sheetOpt) : book->sheetNames().value(0);
    if (!book->sheetNames().contains(sheetName)) {
        cliErr(QStringLiteral("没有工作表 %1（有：%2）").arg(sheetName, book->sheetNames().join(QStringLiteral("，"))));
        return 2;
    }
    QList<ImportMapping> maps;
    if (!ExcelImport::LoadMappings(dm->db(), table, &maps, &error)) {
        cliErr(ExcelImportText::Failed + QLatin1Char(' ') + error);
        return 1;
    }
    // --map changes the stored mapping for this run only.
    for (const QString& m : p.values(mapOpt)) {
        // The field must have at least one character before '=', so "=Code" or a text with no '='
        // gives an empty field, which then fails the lookup.
        const qsizetype eq = m.indexOf(QLatin1Char('='));
        const QString field = eq > 0 ? m.left(eq).trimmed() : QString();
        // Fields match without regard to case, and when the same field is given twice the last
        // --map wins.
        auto it = std::find_if(maps.begin(), maps.end(), [&](const ImportMapping& x) {
            return x.field.compare(field, Qt::CaseInsensitive) == 0;
        });
        if (it == maps.end()) {
            QStringList known;
            for (const ImportMapping& x : maps)
                known << x.field;
            cliErr(QStringLiteral("--map %1：没有可导入的字段 %2（可用：%3）").arg(m, field, known.join(u' ')));
            return 2;
        }
        // For example "F_Code = Code" sets F_Code's column to "Code", while "F_Code=" leaves it
        // empty so the column is not imported.
        it->column = m.mid(eq + 1).trimmed();
    }
    // Row by row into the transaction: a sheet of a million rows does not have to fit in memory.
    int imported = 0;
    if (!ExcelImport::ImportSheet(dm->db(), *book, sheetName, table, maps, &imported, &error)) {
        cliErr(ExcelImportText::Failed + QLatin1Char('\n') + error);
        return 1;
    }
    cliOut(QStringLiteral("导入 %1 行").arg(imported));
    return 0;
}
