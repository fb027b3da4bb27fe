// Worksheet readers (.xls and .xlsx) and the import of goods and clients, on both engines.

#include "ExcelImport.h"
#include "TestDb.h"
#include "Worksheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <freexl.h>
#include <xlsxwriter.h>

Q_DECLARE_METATYPE(ImportMapping)

namespace {

QString appFile(const char* name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(name));
}

// Saves an .xls as .xlsx cell by cell, keeping numbers numbers and text text (as a spreadsheet
// program's "save as" would). constantMemory makes libxlsxwriter write inline strings instead of
// the shared string table.
bool xlsToXlsx(const QString& xls, const QString& xlsx, bool constantMemory)
{
    const void* h = nullptr;
    if (freexl_open(QFile::encodeName(xls).constData(), &h) != FREEXL_OK)
        return false;
    lxw_workbook_options opt{};
    opt.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(xlsx).constData(), &opt);
    unsigned int sheets = 0;
    freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &sheets);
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

private:
    QTemporaryDir m_dir;
};

void TestExcelImport::samplesGiveTheSameRowsFromXlsAndXlsx_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("inlineStrings");
    QTest::newRow("goods-shared-strings") << "t_goods" << false;
    QTest::newRow("goods-inline-strings") << "t_goods" << true;
    QTest::newRow("clients-shared-strings") << "t_client" << false;
}

void TestExcelImport::samplesGiveTheSameRowsFromXlsAndXlsx()
{
    QFETCH(QString, table);
    QFETCH(bool, inlineStrings);
    const QString xls = ExcelImport::SampleFile(QCoreApplication::applicationDirPath(), table);
    const QString xlsx = QDir(m_dir.path()).filePath(QStringLiteral("%1-%2.xlsx").arg(table).arg(inlineStrings));
    QVERIFY(xlsToXlsx(xls, xlsx, inlineStrings));

    TestDb::exec(Sql(QStringLiteral("delete from ") + table));
    int n = 0;
    QString error;
    QVERIFY2(ExcelImport::Import(TestDb::db(), previewOf(xls, table), &n, &error), qPrintable(error));
    QVERIFY(n >= 3);
    const QList<QStringList> fromXls = tableRows(table);
    QCOMPARE(fromXls.size(), n);

    TestDb::exec(Sql(QStringLiteral("delete from ") + table));
    QVERIFY2(ExcelImport::Import(TestDb::db(), previewOf(xlsx, table), &n, &error), qPrintable(error));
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
    QCOMPARE(t.columns, (QStringList{"编号", "整数", "小数", "日期", "是否", "金额", "F7", "空"}));
    QCOMPARE(t.rows.size(), 3);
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
    QTest::newRow("truncated-xls") << xls.left(xls.size() / 3);
    QTest::newRow("zip-without-workbook") << QByteArray("PK\x03\x04 this is no archive", 27);
    QTest::newRow("ole-header-only") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0');
}

void TestExcelImport::notAWorkbookIsRefused()
{
    QFETCH(QByteArray, bytes);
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
            QVERIFY(locks > 0);
            QCOMPARE(posixLocks(), locks);
        }
    }
    QVERIFY(ExcelImport::OpenWorkbook(TestDb::db(), appFile("sample1.xls"), &error));
}

void TestExcelImport::previewLeavesOutEmptyRowsAndChecksMappings_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QList<ImportMapping>>("mappings");
    QTest::addColumn<int>("previewRows");
    QTest::addColumn<QString>("error");
    const QStringList cols{"货品编码", "货品名称", "销售单价", "其它"};
    const QList<ImportMapping> maps{{"F_Code", "货品编码", "货品编码"}, {"F_Name", "货品名称", "货品名称"},
                                    {"F_SalePrice", "销售单价", "销售单价"}, {"F_Mem", "备注", ""}};
    QTest::newRow("empty-worksheet") << QStringList{} << QList<QStringList>{} << maps << 0 << QString();
    QTest::newRow("headers-only") << cols << QList<QStringList>{} << maps << 0 << QString();
    QTest::newRow("row-with-only-unmapped-cells-left-out")
        << cols << QList<QStringList>{{"G1", "水", "2", ""}, {"", " ", "", "备注而已"}, {"G2", "", "", ""}} << maps << 2
        << QString();
    QTest::newRow("no-mapping-in-use") << cols << QList<QStringList>{{"G1", "水", "2", ""}}
                                       << QList<ImportMapping>{{"F_Code", "货品编码", ""}} << 0 << QString();
    QTest::newRow("worksheet-column-missing")
        << cols << QList<QStringList>{{"G1", "水", "2", ""}}
        << QList<ImportMapping>{{"F_Code", "货品编码", "编码"}} << 0 << QStringLiteral("字段“编码”出错，导入失败！");
    QTest::newRow("table-column-missing")
        << cols << QList<QStringList>{{"G1", "水", "2", ""}}
        << QList<ImportMapping>{{"F_Nothing", "无", "其它"}} << 0 << QStringLiteral("字段“其它”出错，导入失败！");
    QTest::newRow("text-in-a-money-column")
        << cols << QList<QStringList>{{"G1", "水", "两元", ""}} << maps << 0
        << QStringLiteral("字段“销售单价”出错，导入失败！");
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
    QCOMPARE(goodsCount(), qint64(0));
    // Once the cause is gone, the same preview imports once, not twice.
    TestDb::exec(Sql("DROP TRIGGER refuse_last" + QString(TestDb::engine() == Engine::Postgres ? " ON t_goods" : "")));
    QVERIFY2(ExcelImport::Import(TestDb::db(), goodsRows(1200), &n, &error), qPrintable(error));
    QCOMPARE(n, 1200);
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
    QVERIFY(ExcelImport::DuplicateRows(TestDb::db(), p, &rows, &codes, &error));
    QCOMPARE(rows, (QList<int>{2, 4}));
    QCOMPARE(codes, (QStringList{"G3", "g1"}));
    int n = -1;
    QVERIFY(!ExcelImport::Import(TestDb::db(), p, &n, &error));
    QVERIFY2(error.contains(QLatin1String("G3")) && error.contains(QLatin1String("g1")), qPrintable(error));
    QCOMPARE(goodsCount(), qint64(1));
    // Corrected in the preview: imported.
    p.rows[2][0] = QStringLiteral("G3b");
    p.rows.removeAt(4);
    QVERIFY2(ExcelImport::Import(TestDb::db(), p, &n, &error), qPrintable(error));
    QCOMPARE(n, 5);
    QCOMPARE(goodsCount(), qint64(6));
}

TARVO_DB_TEST_MAIN(TestExcelImport)
#include "tst_excelimport.moc"
