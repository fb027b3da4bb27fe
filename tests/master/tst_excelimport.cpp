// Worksheet readers (.xls and .xlsx) and the import of goods and clients, on both engines.

#include "ExcelImport.h"
#include "Builders.h"
#include "TestDb.h"
#include "Worksheet.h"
#include "ZipEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <freexl.h>
#include <xlsxwriter.h>

Q_DECLARE_METATYPE(ImportMapping)

namespace {

// A path beside the test executable, where the sample workbooks are looked for.
QString appFile(const char* name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(name));
}

// Saves an .xls as .xlsx cell by cell, keeping numbers numbers and text text (as a spreadsheet
// program's "save as" would). constantMemory makes libxlsxwriter write inline strings instead of
// the shared string table.
bool xlsToXlsx(const QString& xls, const QString& xlsx, bool constantMemory)
{
    // Returns false only when the .xls cannot be opened or the new workbook fails to close. Cells
    // that are neither integers, doubles nor text are left out of the copy.
    const void* h = nullptr;
    if (freexl_open(QFile::encodeName(xls).constData(), &h) != FREEXL_OK)
        return false;
    lxw_workbook_options opt{};
    opt.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(xlsx).constData(), &opt);
    unsigned int sheets = 0;
    freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &sheets);
    // Each sheet is added in the source order under its source name.
    for (unsigned short s = 0; s < sheets; ++s) {
        const char* name = nullptr;
        freexl_get_worksheet_name(h, s, &name);
        lxw_worksheet* ws = workbook_add_worksheet(wb, name);
        unsigned int rows = 0;
        unsigned short cols = 0;
        freexl_select_active_worksheet(h, s);
        freexl_worksheet_dimensions(h, &rows, &cols);
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                freexl_get_cell_value(h, r, c, &v);
                if (v.type == FREEXL_CELL_INT)
                    worksheet_write_number(ws, r, c, v.value.int_value, nullptr);
                else if (v.type == FREEXL_CELL_DOUBLE)
                    worksheet_write_number(ws, r, c, v.value.double_value, nullptr);
                else if (v.type == FREEXL_CELL_TEXT || v.type == FREEXL_CELL_SST_TEXT)
                    worksheet_write_string(ws, r, c, v.value.text_value, nullptr);
            }
    }
    freexl_close(h);
    return workbook_close(wb) == LXW_NO_ERROR;
}

// The rows of a table in code order, every column but F_ID, as text.
QList<QStringList> tableRows(const QString& table)
{
    QList<QStringList> out;
    QSqlQuery q;
    if (!TestDb::db().query(Sql(QStringLiteral("select * from ") + table + QStringLiteral(" order by F_Code")), q))
        return out;
    while (q.next()) {
        QStringList row;
        for (int c = 0; c < q.record().count(); ++c)
            if (q.record().fieldName(c).compare(QLatin1String("F_ID"), Qt::CaseInsensitive) != 0)
                row << (q.value(c).isNull() ? QStringLiteral("<null>") : q.value(c).toString());
        out << row;
    }
    return out;
}

// Opens the workbook, reads its first sheet, loads the table's stored mappings and builds the
// preview. Any failure records a test failure through qFail and returns whatever preview was built
// so far.
ImportPreview previewOf(const QString& path, const QString& table)
{
    ImportPreview p;
    QString error;
    std::unique_ptr<WorkbookReader> book = WorkbookReader::open(path, &error);
    if (!book) {
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        return p;
    }
    WorksheetTable sheet;
    QList<ImportMapping> maps;
    if (!book->readSheet(book->sheetNames().value(0), &sheet, &error) ||
        !ExcelImport::LoadMappings(TestDb::db(), table, &maps, &error) ||
        !ExcelImport::BuildPreview(sheet, table, maps, &p, &error))
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
    return p;
}

// A goods preview of n rows with codes G1…Gn.
ImportPreview goodsRows(int n)
{
    ImportPreview p;
    p.table = QStringLiteral("t_goods");
    p.mappings = {{"F_Code", "货品编码", "货品编码"}, {"F_Name", "货品名称", "货品名称"}, {"F_SalePrice", "销售单价", "销售单价"}};
    for (int i = 1; i <= n; ++i)
        p.rows << QStringList{QStringLiteral("G%1").arg(i), QStringLiteral("货品%1").arg(i), QStringLiteral("%1.5").arg(i)};
    return p;
}

// POSIX locks this process holds (Linux); -1 where that cannot be read.
int posixLocks()
{
    QFile f(QStringLiteral("/proc/locks"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pid = ' ' + QByteArray::number(QCoreApplication::applicationPid()) + ' ';
    int n = 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.contains("POSIX") && line.contains(pid))
            ++n;
    return n;
}

qint64 goodsCount()
{
    return TestDb::scalar(Sql("select count(*) from t_goods")).toLongLong();
}

// An .xlsx of one sheet: the header row, then the rows; a cell holding a double is written as a
// number, any other value as text, an invalid QVariant leaves the cell out.
bool writeSheet(const QString& path, const QStringList& headers, const QList<QVariantList>& rows)
{
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    for (int c = 0; c < headers.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), headers.at(c).toUtf8().constData(), nullptr);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QVariant& v = rows.at(r).at(c);
            if (v.typeId() == QMetaType::Double)
                worksheet_write_number(ws, lxw_row_t(r + 1), lxw_col_t(c), v.toDouble(), nullptr);
            else if (v.isValid())
                worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
        }
    return workbook_close(wb) == LXW_NO_ERROR;
}

// Each mapping's worksheet column matches one of kGoodsHeaders.
const QList<ImportMapping> kGoodsMaps{{"F_Code", "货品编码", "货品编码"},
                                      {"F_Name", "货品名称", "货品名称"},
                                      {"F_SalePrice", "销售单价", "销售单价"},
                                      {"F_begAmount", "期初数量", "期初数量"}};
const QStringList kGoodsHeaders{"货品编码", "货品名称", "销售单价", "期初数量"};

// Imports the first sheet of path into table (t_goods or t_client) the two ways: through the
// preview (the wizard) and streamed (the command line). The error of each (empty when it imported).
QPair<QString, QString> importBothWays(const QString& path, const QList<ImportMapping>& maps = kGoodsMaps,
                                       const QString& table = QStringLiteral("t_goods"))
{
    QString viaPreview, streamed;
    std::unique_ptr<WorkbookReader> book = WorkbookReader::open(path, &viaPreview);
    if (!book)
        return {viaPreview, viaPreview};
    WorksheetTable sheet;
    ImportPreview p;
    int n = 0;
    const qint64 lastId = TestDb::scalar(Sql("select COALESCE(MAX(F_ID), 0) from " + table)).toLongLong();
    if (book->readSheet(book->sheetNames().first(), &sheet, &viaPreview) &&
        ExcelImport::BuildPreview(sheet, table, maps, &p, &viaPreview))
        ExcelImport::Import(TestDb::db(), p, &n, &viaPreview);
    // What the preview's import wrote goes again, so that the streamed one starts alike.
    TestDb::exec(Sql("delete from " + table + " where F_ID > ?", {lastId}));
    ExcelImport::ImportSheet(TestDb::db(), *book, book->sheetNames().first(), table, maps, &n, &streamed);
    return {viaPreview, streamed};
}

} // namespace

class TestExcelImport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestDb::fresh(); }
    void init() { TestDb::resetData(); }
    void samplesGiveTheSameRowsFromXlsAndXlsx_data();
    void samplesGiveTheSameRowsFromXlsAndXlsx();
    void xlsxCellsReadAsTyped_data();
    void xlsxCellsReadAsTyped();
    void notAWorkbookIsRefused_data();
    void notAWorkbookIsRefused();
    void previewLeavesOutEmptyRowsAndChecksMappings_data();
    void previewLeavesOutEmptyRowsAndChecksMappings();
    void failureOnTheLastRowWritesNothing();
    void duplicateCodesAreRefused();
    void cellReferencesWithinExcelBounds_data();
    void cellReferencesWithinExcelBounds();
    void expandingPartsAreRefused_data();
    void expandingPartsAreRefused();
    void farCellOfAnXlsIsRefused();
    void sheetXmlAsWritersWriteIt_data();
    void sheetXmlAsWritersWriteIt();
    void numericCodesKeepTheirDigits();
    void codesTrimmedBeforeTheDuplicateCheck_data();
    void codesTrimmedBeforeTheDuplicateCheck();
    void failingRowNamedOnALineOfItsOwn_data();
    void failingRowNamedOnALineOfItsOwn();
    void rowRulesNameTheRow_data();
    void rowRulesNameTheRow();
    void initialsWrittenWithTheRows_data();
    void initialsWrittenWithTheRows();
    void streamedImportStopsAndCounts();

private:
    // Holds every workbook the tests write, and is removed with the test object.
    QTemporaryDir m_dir;
};

void TestExcelImport::samplesGiveTheSameRowsFromXlsAndXlsx_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("inlineStrings");
    // The .xlsx copies are written with a shared string table and, when inlineStrings is set, with
    // inline strings instead.
    QTest::newRow("goods-shared-strings") << "t_goods" << false;
    QTest::newRow("goods-inline-strings") << "t_goods" << true;
    QTest::newRow("clients-shared-strings") << "t_client" << false;
}

void TestExcelImport::samplesGiveTheSameRowsFromXlsAndXlsx()
{
    QFETCH(QString, table);
    QFETCH(bool, inlineStrings);
    // The .xls sample for the table is converted into a file named after the table and the flag,
    // so rows do not overwrite one another.
    const QString xls = ExcelImport::SampleFile(QCoreApplication::applicationDirPath(), table);
    const QString xlsx = QDir(m_dir.path()).filePath(QStringLiteral("%1-%2.xlsx").arg(table).arg(inlineStrings));
    QVERIFY(xlsToXlsx(xls, xlsx, inlineStrings));

    TestDb::exec(Sql(QStringLiteral("delete from ") + table));
    int n = 0;
    QString error;
    QVERIFY2(ExcelImport::Import(TestDb::db(), previewOf(xls, table), &n, &error), qPrintable(error));
    // The table was emptied first, so the table holds exactly the n imported rows. The sample has
    // at least three.
    QVERIFY(n >= 3);
    const QList<QStringList> fromXls = tableRows(table);
    QCOMPARE(fromXls.size(), n);

    TestDb::exec(Sql(QStringLiteral("delete from ") + table));
    QVERIFY2(ExcelImport::Import(TestDb::db(), previewOf(xlsx, table), &n, &error), qPrintable(error));
    // The .xlsx import must give the same rows, value for value, as the .xls import.
    QCOMPARE(tableRows(table), fromXls);
    // Values as typed: a whole-number price and a decimal one, a category path with backslashes.
    if (table == QLatin1String("t_goods")) {
        QCOMPARE(TestDb::scalar(Sql("select F_Type from t_goods where F_Code = 'SP0001'")).toString(),
                 QStringLiteral("\\\\食品\\饮料"));
        QCOMPARE(Money::fromVariant(TestDb::scalar(Sql("select F_SalePrice from t_goods where F_Code = 'SP0002'"))),
                 Money::fromString(QStringLiteral("39")));
        QCOMPARE(Money::fromVariant(TestDb::scalar(Sql("select F_EnterPrice from t_goods where F_Code = 'SP0002'"))),
                 Money::fromString(QStringLiteral("36.5")));
    }
}

void TestExcelImport::xlsxCellsReadAsTyped_data()
{
    QTest::addColumn<bool>("inlineStrings");
    QTest::newRow("shared-strings") << false;
    QTest::newRow("inline-strings") << true;
}

void TestExcelImport::xlsxCellsReadAsTyped()
{
    QFETCH(bool, inlineStrings);
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("typed-%1.xlsx").arg(inlineStrings));
    lxw_workbook_options opt{};
    opt.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(path).constData(), &opt);
    // The first sheet stays empty. The second sheet's header has no text in its seventh column,
    // and its last header, 空, has no data under it.
    workbook_add_worksheet(wb, "空表");
    lxw_worksheet* ws = workbook_add_worksheet(wb, "数据");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy\"年\"m\"月\"d\"日\"");
    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "[$￥-804]#,##0.00");
    const char* heads[] = {"编号", "整数", "小数", "日期", "是否", "金额", "", "空"};
    for (int c = 0; c < 8; ++c)
        if (*heads[c])
            worksheet_write_string(ws, 0, c, heads[c], nullptr);
    worksheet_write_string(ws, 1, 0, "A&B <1>", nullptr);
    worksheet_write_number(ws, 1, 1, 12, nullptr);
    worksheet_write_number(ws, 1, 2, 12.5, nullptr);
    lxw_datetime dt = {2024, 3, 5, 0, 0, 0};
    worksheet_write_datetime(ws, 1, 3, &dt, date);
    worksheet_write_boolean(ws, 1, 4, 1, nullptr);
    worksheet_write_number(ws, 1, 5, 1234.5, money);
    worksheet_write_string(ws, 1, 6, "无标题列", nullptr);
    // Only the fourth row gets a value, which leaves the third row empty between the data.
    worksheet_write_number(ws, 3, 1, -7, nullptr); // row 3 left empty between
    QCOMPARE(int(workbook_close(wb)), int(LXW_NO_ERROR));

    QString error;
    std::unique_ptr<WorkbookReader> book = WorkbookReader::open(path, &error);
    QVERIFY2(book, qPrintable(error));
    QCOMPARE(book->sheetNames(), (QStringList{"空表", "数据"}));
    WorksheetTable t;
    QVERIFY2(book->readSheet(QStringLiteral("空表"), &t, &error), qPrintable(error));
    QVERIFY(t.columns.isEmpty() && t.rows.isEmpty());
    QVERIFY2(book->readSheet(QStringLiteral("数据"), &t, &error), qPrintable(error));
    // A column without a header is named F followed by its number counted from 1, here F7.
    QCOMPARE(t.columns, (QStringList{"编号", "整数", "小数", "日期", "是否", "金额", "F7", "空"}));
    QCOMPARE(t.rows.size(), 3);
    // 12 reads as 12, not 12.0. The date reads as an ISO date whatever its format, the boolean
    // reads as 1, and the currency number reads without its format. The row is padded to all eight
    // columns.
    QCOMPARE(t.rows.at(0), (QStringList{"A&B <1>", "12", "12.5", "2024-03-05", "1", "1234.5", "无标题列", ""}));
    QCOMPARE(t.rows.at(1), QStringList(8, QString()));
    QCOMPARE(t.rows.at(2).at(1), QStringLiteral("-7"));
}

void TestExcelImport::notAWorkbookIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QFile sample(appFile("sample1.xls"));
    QVERIFY(sample.open(QIODevice::ReadOnly));
    const QByteArray xls = sample.readAll();
    QTest::newRow("empty-file") << QByteArray();
    QTest::newRow("text-file") << QByteArray("货品编码,货品名称\nSP1,水\n");
    // Only the first third of a real .xls.
    QTest::newRow("truncated-xls") << xls.left(xls.size() / 3);
    QTest::newRow("zip-without-workbook") << QByteArray("PK\x03\x04 this is no archive", 27);
    QTest::newRow("ole-header-only") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0');
}

void TestExcelImport::notAWorkbookIsRefused()
{
    QFETCH(QByteArray, bytes);
    // Each file is named after its data tag with an .xls extension, so the extension alone cannot
    // get it accepted.
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("%1.xls").arg(QTest::currentDataTag()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    QString error;
    QVERIFY(!WorkbookReader::open(path, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!WorkbookReader::open(path + QStringLiteral(".missing"), &error));
    if (TestDb::engine() == Engine::Sqlite) {
        // The program's own database is refused without being opened: opening and closing it
        // through another descriptor would drop every lock the connection holds on it.
        const QString own = TestDb::db().sqliteFile();
        const int locks = posixLocks();
        QVERIFY(!ExcelImport::OpenWorkbook(TestDb::db(), own, &error));
        QVERIFY(!ExcelImport::OpenWorkbook(TestDb::db(), own + QStringLiteral("-wal"), &error));
        QVERIFY(!ExcelImport::OpenWorkbook(TestDb::db(), QDir(QFileInfo(own).path()).filePath(
                                               QStringLiteral("./") + QFileInfo(own).fileName()), &error));
        if (locks >= 0) {
            // The lock count must be positive and the same before and after.
            QVERIFY(locks > 0);
            QCOMPARE(posixLocks(), locks);
        }
    }
    // A real workbook still opens through the same call.
    QVERIFY(ExcelImport::OpenWorkbook(TestDb::db(), appFile("sample1.xls"), &error));
}

void TestExcelImport::previewLeavesOutEmptyRowsAndChecksMappings_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QList<ImportMapping>>("mappings");
    QTest::addColumn<int>("previewRows");
    QTest::addColumn<QString>("error");
    // The sheet has an unmapped column, 其它. The F_Mem mapping names no worksheet column, so it is
    // not in use.
    const QStringList cols{"货品编码", "货品名称", "销售单价", "其它"};
    const QList<ImportMapping> maps{{"F_Code", "货品编码", "货品编码"}, {"F_Name", "货品名称", "货品名称"},
                                    {"F_SalePrice", "销售单价", "销售单价"}, {"F_Mem", "备注", ""}};
    QTest::newRow("empty-worksheet") << QStringList{} << QList<QStringList>{} << maps << 0 << ExcelImportText::NoHeader;
    QTest::newRow("headers-only") << cols << QList<QStringList>{} << maps << 0 << QString();
    // The second row has only a blank in a mapped column and text in the unmapped one, so it is
    // dropped. G2 with nothing but its code is kept, giving two rows.
    QTest::newRow("row-with-only-unmapped-cells-left-out")
        << cols << QList<QStringList>{{"G1", "水", "2", ""}, {"", " ", "", "备注而已"}, {"G2", "", "", ""}} << maps << 2
        << QString();
    // With no mapping in use the preview succeeds empty, with no error.
    QTest::newRow("no-mapping-in-use") << cols << QList<QStringList>{{"G1", "水", "2", ""}}
                                       << QList<ImportMapping>{{"F_Code", "货品编码", ""}} << 0 << QString();
    QTest::newRow("worksheet-column-missing")
        << cols << QList<QStringList>{{"G1", "水", "2", ""}}
        << QList<ImportMapping>{{"F_Code", "货品编码", "编码"}} << 0 << QStringLiteral("字段“编码”出错，导入失败！");
    QTest::newRow("table-column-missing")
        << cols << QList<QStringList>{{"G1", "水", "2", ""}}
        << QList<ImportMapping>{{"F_Nothing", "无", "其它"}} << 0 << QStringLiteral("字段“其它”出错，导入失败！");
    // The failing cell is named on its own line by its worksheet row, with the header as row 1.
    QTest::newRow("text-in-a-money-column")
        << cols << QList<QStringList>{{"G1", "水", "两元", ""}} << maps << 0
        << QStringLiteral("字段“销售单价”出错，导入失败！\n第 2 行");
}

void TestExcelImport::previewLeavesOutEmptyRowsAndChecksMappings()
{
    QFETCH(QStringList, columns);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QList<ImportMapping>, mappings);
    QFETCH(int, previewRows);
    QFETCH(QString, error);
    WorksheetTable sheet{columns, rows};
    ImportPreview p;
    QString why;
    // BuildPreview succeeds exactly when no error is expected. Importing a successful preview must
    // write exactly its rows.
    QCOMPARE(ExcelImport::BuildPreview(sheet, QStringLiteral("t_goods"), mappings, &p, &why), error.isEmpty());
    QCOMPARE(why, error);
    QCOMPARE(p.rows.size(), previewRows);
    if (error.isEmpty()) {
        int n = -1;
        QVERIFY2(ExcelImport::Import(TestDb::db(), p, &n, &why), qPrintable(why));
        QCOMPARE(n, previewRows);
        QCOMPARE(goodsCount(), qint64(previewRows));
    }
}

void TestExcelImport::failureOnTheLastRowWritesNothing()
{
    // The database refuses the last row only (several statements were sent before it).
    if (TestDb::engine() == Engine::Sqlite) {
        // Only G1200, the last of the 1200 rows, is refused.
        TestDb::exec(Sql("CREATE TRIGGER refuse_last BEFORE INSERT ON t_goods WHEN NEW.F_Code = 'G1200' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    } else {
        TestDb::exec(Sql("CREATE FUNCTION refuse_last() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                         "IF NEW.F_Code = 'G1200' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$"));
        TestDb::exec(Sql("CREATE TRIGGER refuse_last BEFORE INSERT ON t_goods FOR EACH ROW EXECUTE FUNCTION refuse_last()"));
    }
    QString error;
    int n = -1;
    QVERIFY(!ExcelImport::Import(TestDb::db(), goodsRows(1200), &n, &error));
    QVERIFY2(error.contains(QLatin1String("refused")), qPrintable(error));
    // A count of zero shows the rows sent before the refused one were undone with it.
    QCOMPARE(goodsCount(), qint64(0));
    // Once the cause is gone, the same preview imports once, not twice.
    TestDb::exec(Sql("DROP TRIGGER refuse_last" + QString(TestDb::engine() == Engine::Postgres ? " ON t_goods" : "")));
    QVERIFY2(ExcelImport::Import(TestDb::db(), goodsRows(1200), &n, &error), qPrintable(error));
    QCOMPARE(n, 1200);
    // A count of 1200, not 2400, shows nothing of the failed attempt stayed.
    QCOMPARE(goodsCount(), qint64(1200));
}

void TestExcelImport::duplicateCodesAreRefused()
{
    TestDb::exec(Sql("insert into t_goods (F_Code, F_Name) values ('G3', '已有')"));
    ImportPreview p = goodsRows(6);
    p.rows[4][0] = QStringLiteral("g1"); // repeats G1 (codes compare without case)
    p.rows[5][0] = QString();            // a row without code is not compared
    QList<int> rows;
    QStringList codes;
    QString error;
    // Rows 2 and 4, counted from 0, are reported: G3 against the stored goods and g1 against G1 in
    // the same preview. Codes are reported as written.
    QVERIFY(ExcelImport::DuplicateRows(TestDb::db(), p, &rows, &codes, &error));
    QCOMPARE(rows, (QList<int>{2, 4}));
    QCOMPARE(codes, (QStringList{"G3", "g1"}));
    int n = -1;
    QVERIFY(!ExcelImport::Import(TestDb::db(), p, &n, &error));
    QVERIFY2(error.contains(QLatin1String("G3")) && error.contains(QLatin1String("g1")), qPrintable(error));
    // Only the goods stored beforehand remains.
    QCOMPARE(goodsCount(), qint64(1));
    // Corrected in the preview: imported (the row without code is given one: a goods without a
    // code can never be found).
    p.rows[2][0] = QStringLiteral("G3b");
    // After G3 becomes G3b and g1 is removed, the former last row, which has no code, moves to
    // index 4 and gets G9. Five rows import next to the stored one, making six.
    p.rows.removeAt(4);
    p.rows[4][0] = QStringLiteral("G9");
    QVERIFY2(ExcelImport::Import(TestDb::db(), p, &n, &error), qPrintable(error));
    QCOMPARE(n, 5);
    QCOMPARE(goodsCount(), qint64(6));
}

void TestExcelImport::cellReferencesWithinExcelBounds_data()
{
    QTest::addColumn<QByteArray>("sheetData");
    QTest::addColumn<QString>("error"); // empty: read
    const QByteArray head = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>货品编码</t></is></c>"
                            "<c r=\"B1\" t=\"inlineStr\"><is><t>货品名称</t></is></c></row>"
                            "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>G1</t></is></c></row>";
    // A row holding one numeric cell under the given reference.
    auto cell = [](const char* row, const char* ref) {
        return QByteArray("<row r=\"") + row + "\"><c r=\"" + ref + "\"><v>1</v></c></row>";
    };
    const QString bad = QStringLiteral("超出了 Excel 的范围");
    // Before, a column number that overflowed wrote out of bounds and crashed.
    QTest::newRow("eight-letters") << head + cell("3", "ZZZZZZZZ3") << bad;
    QTest::newRow("column-after-XFD") << head + cell("3", "XFE3") << bad;
    QTest::newRow("row-after-1048576") << head + cell("1048577", "A1048577") << bad;
    QTest::newRow("row-zero") << head + cell("3", "A0") << bad;
    QTest::newRow("row-digits-overflow") << head + cell("3", "A99999999999999999999") << bad;
    QTest::newRow("cell-of-another-row") << head + cell("3", "A4") << bad;
    // Row 5 followed by row 4 is refused with its own message.
    QTest::newRow("rows-out-of-order") << head + cell("5", "A5") + cell("4", "A4") << QStringLiteral("out of order");
    // The last cell Excel has: read, without a row or column of padding.
    QTest::newRow("last-cell-of-excel") << head + cell("1048576", "XFD1048576") << QString();
}

void TestExcelImport::cellReferencesWithinExcelBounds()
{
    QFETCH(QByteArray, sheetData);
    QFETCH(QString, error);
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("refs-%1.xlsx").arg(QTest::currentDataTag()));
    // The sheet XML is written as given, so references no writer library would produce can be
    // read.
    QVERIFY(writeCraftedXlsx(path, sheetData));
    QString why;
    std::unique_ptr<WorkbookReader> book = WorkbookReader::open(path, &why);
    QVERIFY2(book, qPrintable(why));
    WorksheetTable t;
    // readSheet succeeds exactly when no error is expected. When none is, why.contains(error)
    // holds trivially, because every string contains the empty one.
    QCOMPARE(book->readSheet(QStringLiteral("Sheet1"), &t, &why), error.isEmpty());
    QVERIFY2(why.contains(error), qPrintable(why));
    if (error.isEmpty()) {
        QCOMPARE(t.columns, (QStringList{"货品编码", "货品名称"}));
        QCOMPARE(t.rows, (QList<QStringList>{{"G1", ""}}));
    }
    const QList<ImportMapping> maps{{"F_Code", "货品编码", "货品编码"}, {"F_Name", "货品名称", "货品名称"}};
    int n = -1;
    // The streamed import of the same workbook reports the same error and writes nothing. The
    // readable case writes the single goods G1.
    QCOMPARE(ExcelImport::ImportSheet(TestDb::db(), *book, QStringLiteral("Sheet1"), QStringLiteral("t_goods"), maps, &n, &why),
             error.isEmpty());
    QVERIFY2(why.contains(error), qPrintable(why));
    QCOMPARE(goodsCount(), qint64(error.isEmpty() ? 1 : 0));
}

void TestExcelImport::expandingPartsAreRefused_data()
{
    QTest::addColumn<QByteArray>("sheetData");
    QTest::addColumn<QStringList>("strings");
    QTest::addColumn<QString>("part");
    // 24 MB of blanks pack into some kilobytes: a thousandfold, what no worksheet does.
    const QByteArray padding(24 << 20, ' ');
    QTest::newRow("sheet") << (padding + "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>") << QStringList() << "Sheet1";
    QTest::newRow("shared-strings") << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")
                                    << QStringList{QString(24 << 20, QLatin1Char('x'))} << "sharedStrings.xml";
}

void TestExcelImport::expandingPartsAreRefused()
{
    QFETCH(QByteArray, sheetData);
    QFETCH(QStringList, strings);
    QFETCH(QString, part);
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("bomb-%1.xlsx").arg(QTest::currentDataTag()));
    QVERIFY(writeCraftedXlsx(path, sheetData, strings));
    // The archive itself stays below 1 MB, 1 << 20 bytes.
    QVERIFY(QFileInfo(path).size() < 1 << 20);
    QString why;
    std::unique_ptr<WorkbookReader> book = WorkbookReader::open(path, &why);
    WorksheetTable t;
    // The part may be refused either when the workbook opens or when the sheet is read. In both
    // cases why names the part through TooLarge.
    QVERIFY(!book || !book->readSheet(QStringLiteral("Sheet1"), &t, &why));
    QVERIFY2(why.contains(WorksheetText::TooLarge(part)), qPrintable(why));
}

void TestExcelImport::farCellOfAnXlsIsRefused()
{
    // One cell at IV65536 makes the .xls reader hold 65,536 × 256 cells (264 MB for a 6 KB file).
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("far.xls"));
    QProcess py;
    // The script writes the code header, a G1 row and one cell at row 65535, column 255, both
    // counted from 0. The test is skipped when the script does not finish within 60 seconds or
    // exits with an error.
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import sys, xlwt\n"
                                                   "wb = xlwt.Workbook(); ws = wb.add_sheet('S')\n"
                                                   "ws.write(0, 0, 'code'); ws.write(1, 0, 'G1'); ws.write(65535, 255, 1)\n"
                                                   "wb.save(sys.argv[1])"),
              path});
    if (!py.waitForFinished(60000) || py.exitCode() != 0)
        QSKIP("python3 with xlwt is needed to write the .xls");
    QString why;
    QVERIFY(!WorkbookReader::open(path, &why));
    // The refusal comes when the workbook opens and names the file.
    QVERIFY2(why.contains(WorksheetText::TooLarge(QStringLiteral("far.xls"))), qPrintable(why));
}

void TestExcelImport::sheetXmlAsWritersWriteIt_data()
{
    QTest::addColumn<QByteArray>("row2"); // the second row's XML; the header row names A and B
    QTest::addColumn<QStringList>("strings");
    QTest::addColumn<QStringList>("values"); // empty: the sheet is refused
    // Character references must decode. A formula cell of type str reads as its cached value, not
    // its formula.
    QTest::newRow("entities-and-references")
        << QByteArray("<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>A&amp;B &lt;1&gt; &#x4E2D;&#25991;</t></is></c>"
                      "<c r=\"B2\" t=\"str\"><f>A2</f><v>&quot;x&apos;</v></c></row>")
        << QStringList() << QStringList{"A&B <1> 中文", "\"x'"};
    // CDATA text is taken literally, &amp; included. The comment and the processing instruction
    // are skipped.
    QTest::newRow("cdata-comment-instruction")
        << QByteArray("<!-- note --><?x y?><row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t><![CDATA[a<b>&amp;]]></t></is></c>"
                      "<c r=\"B2\"><v>7</v></c></row>")
        << QStringList() << QStringList{"a<b>&amp;", "7"};
    // Shared strings 2 and 3 are added below. Their runs are joined and their rPh text is dropped.
    QTest::newRow("rich-text-without-phonetics")
        << QByteArray("<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\" t=\"s\"><v>3</v></c></row>")
        << QStringList() << QStringList{"货品", "号"};
    // Prefixed element names, single-quoted attributes and a > inside a quoted value must all
    // parse. The b cell reads as 1.
    QTest::newRow("prefixed-names-and-quoted-greater-than")
        << QByteArray("<x:row r=\"2\"><x:c r=\"A2\" t=\"inlineStr\" foo=\"a>b\"><x:is><x:t>P</x:t></x:is></x:c>"
                      "<x:c t='b' r='B2'><x:v>1</x:v></x:c></x:row>")
        << QStringList() << QStringList{"P", "1"};
    // A self-closing cell reads as empty, and a self-closing row adds nothing to the row that is
    // checked.
    QTest::newRow("self-closing-cells-and-rows")
        << QByteArray("<row r=\"2\"><c r=\"A2\"/><c r=\"B2\"><v>5</v></c></row><row r=\"3\"/>") << QStringList()
        << QStringList{"", "5"};
    // A DOCTYPE with an entity definition is refused, and so is a tag that never closes.
    QTest::newRow("doctype-refused")
        << QByteArray("<!DOCTYPE x [<!ENTITY a \"aaaa\">]><row r=\"2\"><c r=\"A2\"><v>1</v></c></row>") << QStringList()
        << QStringList();
    QTest::newRow("unclosed-tag-refused") << QByteArray("<row r=\"2\"><c r=\"A2\"><v>1</v></c") << QStringList()
                                          << QStringList();
}

void TestExcelImport::sheetXmlAsWritersWriteIt()
{
    QFETCH(QByteArray, row2);
    QFETCH(QStringList, strings);
    QFETCH(QStringList, values);
    const QByteArray head = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>A</t></is></c>"
                            "<c r=\"B1\" t=\"inlineStr\"><is><t>B</t></is></c></row>";
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("xml-%1.xlsx").arg(QTest::currentDataTag()));
    // Shared strings 2 and 3 are rich runs with a phonetic hint that is not part of the text.
    QVERIFY(writeCraftedXlsx(path, head + row2, {QStringLiteral("x"), QStringLiteral("y")}));
    if (QTest::currentDataTag() == QByteArray("rich-text-without-phonetics")) {
        const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
        // The archive is rewritten with the same workbook, relationship and sheet parts and a new
        // shared string table. Entries 0 and 1 keep x and y, and entries 2 and 3 are the rich
        // runs.
        QVERIFY(writeZip(path, {{"xl/workbook.xml", readZipEntry(path, "xl/workbook.xml")},
                                {"xl/_rels/workbook.xml.rels", readZipEntry(path, "xl/_rels/workbook.xml.rels")},
                                {"xl/worksheets/sheet1.xml", readZipEntry(path, "xl/worksheets/sheet1.xml")},
                                {"xl/sharedStrings.xml",
                                 "<sst " + ns + "><si><t>x</t></si><si><t>y</t></si>"
                                 "<si><r><t>货</t></r><r><t>品</t></r><rPh><t>huo</t></rPh></si>"
                                 "<si><t xml:space=\"preserve\">号</t><rPh sb=\"0\" eb=\"1\"><t>hao</t></rPh></si></sst>"}}));
    }
    QString why;
    std::unique_ptr<WorkbookReader> book = WorkbookReader::open(path, &why);
    QVERIFY2(book, qPrintable(why));
    WorksheetTable t;
    // readSheet succeeds exactly when values are expected, and a refusal leaves a reason in why.
    QCOMPARE(book->readSheet(QStringLiteral("Sheet1"), &t, &why), !values.isEmpty());
    if (values.isEmpty()) {
        QVERIFY(!why.isEmpty());
        return;
    }
    QCOMPARE(t.columns, (QStringList{"A", "B"}));
    // value(0) gives an empty list when no row was read, so a missing row fails the comparison.
    QCOMPARE(t.rows.value(0), values);
}

void TestExcelImport::initialsWrittenWithTheRows_data()
{
    // The new rows' pinyin initials, both ways: from the name as written, none without a name, and
    // the sheet's own when a mapping imports the initials column.
    QTest::addColumn<QList<ImportMapping>>("maps");
    QTest::addColumn<QStringList>("initials"); // of G1, G2
    const ImportMapping code{"F_Code", "货品编码", "货品编码"}, name{"F_Name", "货品名称", "货品名称"};
    // 矿泉水 550ml gives kqs550ml: the characters become their initials, the Latin letters and digits
    // stay as written, and the blank is dropped. G2 has no name and gets an empty string.
    QTest::newRow("from-the-name") << QList<ImportMapping>{code, name} << QStringList{"kqs550ml", ""};
    QTest::newRow("name-not-imported") << QList<ImportMapping>{code} << QStringList{"", ""};
    // Once the sheet's 助记码 column is mapped, its abc is stored instead of initials from the name.
    QTest::newRow("initials-imported")
        << QList<ImportMapping>{code, name, {"F_PyCode", "助记码", "助记码"}} << QStringList{"abc", ""};
}

void TestExcelImport::initialsWrittenWithTheRows()
{
    QFETCH(QList<ImportMapping>, maps);
    QFETCH(QStringList, initials);
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("initials.xlsx"));
    QVERIFY(writeSheet(path, {"货品编码", "货品名称", "助记码"}, {{"G1", "矿泉水 550ml", "abc"}, {"G2", "", ""}}));
    // The same sheet is imported through the preview and then streamed, each time into an emptied
    // table.
    for (const bool streamed : {false, true}) {
        TestDb::exec(Sql("delete from t_goods"));
        QString why;
        std::unique_ptr<WorkbookReader> book = WorkbookReader::open(path, &why);
        QVERIFY2(book, qPrintable(why));
        int n = 0;
        if (streamed) {
            QVERIFY2(ExcelImport::ImportSheet(TestDb::db(), *book, QStringLiteral("Sheet1"), QStringLiteral("t_goods"), maps,
                                              &n, &why),
                     qPrintable(why));
        } else {
            WorksheetTable sheet;
            ImportPreview p;
            QVERIFY2(book->readSheet(QStringLiteral("Sheet1"), &sheet, &why), qPrintable(why));
            QVERIFY2(ExcelImport::BuildPreview(sheet, QStringLiteral("t_goods"), maps, &p, &why), qPrintable(why));
            QVERIFY2(ExcelImport::Import(TestDb::db(), p, &n, &why), qPrintable(why));
        }
        QCOMPARE(n, 2);
        for (int i = 0; i < 2; ++i) {
            const QVariant v = TestDb::scalar(Sql("select F_PyCode from t_goods where F_Code = ?", {QStringLiteral("G%1").arg(i + 1)}));
            // Even an empty value must be stored as an empty string, not NULL, on both paths.
            QVERIFY2(!v.isNull(), streamed ? "streamed" : "previewed");
            QCOMPARE(v.toString(), initials.at(i));
        }
    }
}

void TestExcelImport::numericCodesKeepTheirDigits()
{
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("digits.xlsx"));
    // Shared strings 0 and 1 are the headers. A2 has nineteen digits, more than a double keeps,
    // and the other numbers are in exponent form.
    QVERIFY(writeCraftedXlsx(path, "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
                                   "<row r=\"2\"><c r=\"A2\"><v>1234567890123456789</v></c><c r=\"B2\"><v>2.5</v></c></row>"
                                   "<row r=\"3\"><c r=\"A3\"><v>6.90123456789E+12</v></c><c r=\"B3\"><v>1.5E-5</v></c></row>",
                             {QStringLiteral("货品编码"), QStringLiteral("货品名称")}));
    QString why;
    std::unique_ptr<WorkbookReader> book = WorkbookReader::open(path, &why);
    QVERIFY2(book, qPrintable(why));
    WorksheetTable t;
    QVERIFY2(book->readSheet(QStringLiteral("Sheet1"), &t, &why), qPrintable(why));
    // Never "1.23456789012346e+18": a code keeps its digits; a fraction is written out, not as an exponent.
    QCOMPARE(t.rows, (QList<QStringList>{{"1234567890123456789", "2.5"}, {"6901234567890", "0.000015"}}));
    int n = 0;
    QVERIFY2(ExcelImport::ImportSheet(TestDb::db(), *book, QStringLiteral("Sheet1"), QStringLiteral("t_goods"),
                                      {{"F_Code", "货品编码", "货品编码"}}, &n, &why),
             qPrintable(why));
    // Only the code column is mapped. Both rows import, and the nineteen-digit code is stored
    // exactly.
    QCOMPARE(n, 2);
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_goods where F_Code = '1234567890123456789'")).toInt(), 1);
}

void TestExcelImport::codesTrimmedBeforeTheDuplicateCheck_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("duplicate"); // empty: imported
    // "DS1 " slipped past the unique index beside "DS1" and could never be found by a typed code.
    QTest::newRow("trailing-blank-beside-stored") << QStringList{"DS1 "} << "DS1";
    QTest::newRow("blank-and-case-within-the-file") << QStringList{"DS2 ", " ds2"} << "ds2";
    QTest::newRow("stored-without-blanks") << QStringList{" DS3 ", "DS4"} << QString();
}

void TestExcelImport::codesTrimmedBeforeTheDuplicateCheck()
{
    QFETCH(QStringList, codes);
    QFETCH(QString, duplicate);
    TestDb::exec(Sql("insert into t_goods (F_Code, F_Name) values ('DS1', '已有')"));
    QList<QVariantList> rows;
    for (const QString& c : codes)
        rows << QVariantList{c, QStringLiteral("货品")};
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("trim-%1.xlsx").arg(QTest::currentDataTag()));
    QVERIFY(writeSheet(path, kGoodsHeaders, rows));
    const auto [viaPreview, streamed] = importBothWays(path);
    for (const QString& why : {viaPreview, streamed}) {
        // On both paths, the error is empty exactly when no duplicate is expected, and it names
        // the duplicate.
        QCOMPARE(why.isEmpty(), duplicate.isEmpty());
        QVERIFY2(why.contains(duplicate), qPrintable(why));
    }
    if (duplicate.isEmpty()) {
        QCOMPARE(TestDb::scalar(Sql("select count(*) from t_goods where F_Code in ('DS3', 'DS4')")).toInt(), 2);
        // The stored DS1 plus DS3 and DS4.
        QCOMPARE(goodsCount(), qint64(3));
    } else {
        QCOMPARE(goodsCount(), qint64(1));
    }
}

void TestExcelImport::failingRowNamedOnALineOfItsOwn_data()
{
    // The worksheet holds the header, G1, an empty row, this row and G4. The error names row 4, so
    // the skipped empty row still counts. G4's ±99999999999.9999 lie within range, so only this
    // row fails.
    QTest::addColumn<QVariantList>("bad");   // the fourth worksheet row
    QTest::addColumn<QString>("error");
    const QString price = ExcelImportText::FieldError(QStringLiteral("销售单价")) + QStringLiteral("\n第 4 行");
    const QString amount = ExcelImportText::FieldError(QStringLiteral("期初数量")) + QStringLiteral("\n第 4 行");
    QTest::newRow("text-price") << QVariantList{"G3", "水", "两元"} << price;
    // 1e20 is written as a number, while "100000000000" is text one whole unit above the largest
    // amount. NaN and inf are refused too.
    QTest::newRow("price-beyond-money") << QVariantList{"G3", "水", 1e20} << price;
    QTest::newRow("price-just-beyond-money") << QVariantList{"G3", "水", "100000000000"} << price;
    QTest::newRow("price-NaN") << QVariantList{"G3", "水", "NaN"} << price;
    QTest::newRow("amount-inf") << QVariantList{"G3", "水", QVariant(), "inf"} << amount;
    QTest::newRow("amount-beyond") << QVariantList{"G3", "水", QVariant(), 1e15} << amount;
    // Commas only as a thousands grouping ("1,5" was read as 15).
    QTest::newRow("price-decimal-comma") << QVariantList{"G3", "水", "1,5"} << price;
    QTest::newRow("amount-european") << QVariantList{"G3", "水", QVariant(), "1.000,5"} << amount;
    // 256 of one Chinese character exceed 255, so length counts characters. A code of 51 letters
    // exceeds 50.
    QTest::newRow("name-longer-than-its-column")
        << QVariantList{"G3", QString(256, QChar(0x6C34))} << QStringLiteral("“货品名称”不能超过 255 个字符！\n第 4 行");
    QTest::newRow("code-longer-than-its-column")
        << QVariantList{QString(51, QLatin1Char('G'))} << QStringLiteral("“货品编码”不能超过 50 个字符！\n第 4 行");
}

void TestExcelImport::failingRowNamedOnALineOfItsOwn()
{
    QFETCH(QVariantList, bad);
    QFETCH(QString, error);
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("row-%1.xlsx").arg(QTest::currentDataTag()));
    QVERIFY(writeSheet(path, kGoodsHeaders,
                       {{"G1", "水", 2.5, 1.0}, {}, bad, {"G4", "茶", "99999999999.9999", "-99999999999.9999"}}));
    const auto [viaPreview, streamed] = importBothWays(path);
    QCOMPARE(viaPreview, error);
    QCOMPARE(streamed, error);
    QCOMPARE(goodsCount(), qint64(0));
}

void TestExcelImport::rowRulesNameTheRow_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("headers"); // empty: the first row is left blank
    QTest::addColumn<QList<QVariantList>>("rows");
    QTest::addColumn<QString>("error"); // empty: imported
    QTest::addColumn<int>("imported");
    const QString goods = QStringLiteral("t_goods"), clients = QStringLiteral("t_client");
    const QStringList clientHeaders{"客户编号", "客户名称"};
    const QString noCode = ExcelImportText::NoCode(QStringLiteral("货品编码"));
    // Wholly empty rows are skipped; a row with values needs its code (it could never be found).
    QTest::newRow("goods-empty-rows-skipped")
        << goods << kGoodsHeaders << QList<QVariantList>{{"G1", "水"}, {}, {QVariant(), " "}, {"G2", "茶"}} << QString() << 2;
    // The second data row has an empty code and name but a price of 2.0, so it needs a code. The
    // error names worksheet row 3.
    QTest::newRow("goods-values-without-code") << goods << kGoodsHeaders << QList<QVariantList>{{"G1", "水"}, {"", "", 2.0}}
                                               << ExcelImportText::AtRow(noCode, 3) << 0;
    QTest::newRow("goods-blank-code-with-name")
        << goods << kGoodsHeaders << QList<QVariantList>{{"  ", "茶"}} << ExcelImportText::AtRow(noCode, 2) << 0;
    // A client's name is new: not stored (甲公司, ACME are), not repeated in the sheet.
    QTest::newRow("client-new-names")
        << clients << clientHeaders << QList<QVariantList>{{"K1", "乙公司"}, {"K2", "丙公司"}} << QString() << 2;
    // 甲公司 with blanks around it matches the stored name once trimmed, and the error names it
    // trimmed.
    QTest::newRow("client-name-stored")
        << clients << clientHeaders << QList<QVariantList>{{"K1", "乙公司"}, {"K2", " 甲公司 "}}
        << ExcelImportText::AtRow(ExcelImportText::NameExists(QStringLiteral("客户名称"), QStringLiteral("甲公司")), 3) << 0;
    // acme matches the stored ACME without case, and the error names the name as written in the
    // sheet.
    QTest::newRow("client-name-stored-other-case")
        << clients << clientHeaders << QList<QVariantList>{{"K1", "acme"}}
        << ExcelImportText::AtRow(ExcelImportText::NameExists(QStringLiteral("客户名称"), QStringLiteral("acme")), 2) << 0;
    // The repeat is reported at worksheet row 4 and names row 2, where the name first appeared.
    QTest::newRow("client-name-repeated")
        << clients << clientHeaders << QList<QVariantList>{{"K1", "乙公司"}, {"K2", "丙"}, {"K3", "乙公司"}}
        << ExcelImportText::AtRow(ExcelImportText::NameRepeated(QStringLiteral("客户名称"), QStringLiteral("乙公司"), 2), 4)
        << 0;
    // No header row: an error, never "0 rows imported" with success.
    QTest::newRow("no-header-row") << goods << QStringList{} << QList<QVariantList>{{"G1", "水"}} << ExcelImportText::NoHeader
                                   << 0;
    QTest::newRow("empty-sheet") << goods << QStringList{} << QList<QVariantList>{} << ExcelImportText::NoHeader << 0;
    // A header row that holds none of the mapped columns fails on the code column's field.
    QTest::newRow("header-without-mapped-columns")
        << goods << QStringList{"编号", "名称"} << QList<QVariantList>{}
        << ExcelImportText::FieldError(QStringLiteral("货品编码")) << 0;
}

void TestExcelImport::rowRulesNameTheRow()
{
    QFETCH(QString, table);
    QFETCH(QStringList, headers);
    QFETCH(QList<QVariantList>, rows);
    QFETCH(QString, error);
    QFETCH(int, imported);
    Build::Client(QStringLiteral("C1"), QStringLiteral("甲公司")).insert();
    Build::Client(QStringLiteral("C2"), QStringLiteral("ACME")).insert();
    const QList<ImportMapping> maps =
        table == QLatin1String("t_goods")
            ? kGoodsMaps
            : QList<ImportMapping>{{"F_Code", "客户编号", "客户编号"}, {"F_Name", "客户名称", "客户名称"}};
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("rules-%1.xlsx").arg(QTest::currentDataTag()));
    QVERIFY(writeSheet(path, headers, rows));
    // For clients this count includes the two clients built above.
    const qint64 before = TestDb::scalar(Sql("select count(*) from " + table)).toLongLong();
    const auto [viaPreview, streamed] = importBothWays(path, maps, table);
    QCOMPARE(viaPreview, error);
    QCOMPARE(streamed, error);
    QCOMPARE(TestDb::scalar(Sql("select count(*) from " + table)).toLongLong(), before + imported);
}

void TestExcelImport::streamedImportStopsAndCounts()
{
    QList<QVariantList> rows;
    for (int i = 1; i <= 2500; ++i)
        rows << QVariantList{QStringLiteral("G%1").arg(i), QStringLiteral("货品%1").arg(i), double(i)};
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("many.xlsx"));
    QVERIFY(writeSheet(path, kGoodsHeaders, rows));
    // A null error pointer is accepted.
    std::unique_ptr<WorkbookReader> book = WorkbookReader::open(path, nullptr);
    QVERIFY(book);
    QString why;
    int n = -1;
    // Stopped after the first thousand rows: nothing written.
    int calls = 0;
    QVERIFY(!ExcelImport::ImportSheet(TestDb::db(), *book, QStringLiteral("Sheet1"), QStringLiteral("t_goods"), kGoodsMaps,
                                      &n, &why, [&](int read) { ++calls; return read < 2000; }));
    QCOMPARE(why, ExcelImportText::Cancelled);
    QCOMPARE(calls, 2);
    QCOMPARE(goodsCount(), qint64(0));
    // Seven rows repeat stored codes: all counted, the first five named, nothing written.
    TestDb::exec(Sql("insert into t_goods (F_Code, F_Name) values ('G10', 'a'), ('G20', 'b'), ('G30', 'c'), ('G40', 'd'), "
                     "('G50', 'e'), ('G60', 'f'), ('G2500', 'g')"));
    QVERIFY(!ExcelImport::ImportSheet(TestDb::db(), *book, QStringLiteral("Sheet1"), QStringLiteral("t_goods"), kGoodsMaps,
                                      &n, &why));
    // All seven repeats are counted and the first five are named. Only the seven stored rows
    // remain.
    QCOMPARE(why, ExcelImportText::Duplicates({"G10", "G20", "G30", "G40", "G50"}, 7));
    QCOMPARE(goodsCount(), qint64(7));
    TestDb::exec(Sql("delete from t_goods"));
    QVERIFY2(ExcelImport::ImportSheet(TestDb::db(), *book, QStringLiteral("Sheet1"), QStringLiteral("t_goods"), kGoodsMaps,
                                      &n, &why),
             qPrintable(why));
    // With the stored rows gone, the same reader imports all 2500 rows.
    QCOMPARE(n, 2500);
    QCOMPARE(goodsCount(), qint64(2500));
    TestDb::exec(Sql("delete from t_goods"));

    // The sheet is read while earlier rows are written: a write that fails stops the reading, and
    // a row that cannot be stored, read after rows already written, undoes them. Nothing is kept.
    {
        TestDb::RefusedWrites refused(QStringLiteral("t_goods"));
        QVERIFY(!ExcelImport::ImportSheet(TestDb::db(), *book, QStringLiteral("Sheet1"), QStringLiteral("t_goods"),
                                          kGoodsMaps, &n, &why));
        QVERIFY2(why.contains(QStringLiteral("refused by test")), qPrintable(why));
    }
    QCOMPARE(goodsCount(), qint64(0));
    // rows[2399] is worksheet row 2401, since the header is row 1. Its price becomes text that is
    // no number, long after the first rows were sent.
    rows[2399][2] = QStringLiteral("十二");
    const QString late = QDir(m_dir.path()).filePath(QStringLiteral("late.xlsx"));
    QVERIFY(writeSheet(late, kGoodsHeaders, rows));
    // The new reader replaces the old one, which is destroyed.
    book = WorkbookReader::open(late, nullptr);
    QVERIFY(book);
    QVERIFY(!ExcelImport::ImportSheet(TestDb::db(), *book, QStringLiteral("Sheet1"), QStringLiteral("t_goods"), kGoodsMaps,
                                      &n, &why));
    QVERIFY2(why.contains(QStringLiteral("2401")), qPrintable(why));
    // The error names row 2401 and the table is empty, so the rows already written before it were
    // undone.
    QCOMPARE(goodsCount(), qint64(0));
}

TARVO_DB_TEST_MAIN(TestExcelImport)
#include "tst_excelimport.moc"
