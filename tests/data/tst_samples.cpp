// The import sample workbooks beside the program carry exactly the worksheet headers that the
// installed import mappings expect.

#include "TestDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>
#include <QtTest>

#include <freexl.h>

// Each sample workbook is read with FreeXL, and its header row is compared with the import mapping
// rows of its table.
class TestSamples : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestDb::fresh(); }
    void headersMatchTheMappings_data();
    void headersMatchTheMappings();

private:
    static QStringList firstRow(const QString& file, int* dataRows);
};

// Reads row 0 of the first worksheet and keeps only its text cells, so numeric or blank header
// cells are dropped. dataRows is set to the row count minus the header. If opening or reading
// fails, dataRows is left untouched and the list comes back empty, so the caller's initial 0 fails
// the row check.
QStringList TestSamples::firstRow(const QString& file, int* dataRows)
{
    QStringList headers;
    const void* handle = nullptr;
    if (freexl_open(file.toLocal8Bit().constData(), &handle) != FREEXL_OK)
        return headers;
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(handle, 0) == FREEXL_OK &&
        freexl_worksheet_dimensions(handle, &rows, &cols) == FREEXL_OK) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(handle, 0, c, &v) == FREEXL_OK &&
                (v.type == FREEXL_CELL_SST_TEXT || v.type == FREEXL_CELL_TEXT))
                headers << QString::fromUtf8(v.value.text_value);
        }
        *dataRows = int(rows) - 1;
    }
    // Reached whenever the open succeeded, so the handle is closed even when the worksheet could
    // not be read.
    freexl_close(handle);
    return headers;
}

void TestSamples::headersMatchTheMappings_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    QTest::newRow("goods") << "sample1.xls" << "t_goods";
    QTest::newRow("clients") << "sample2.xls" << "t_client";
}

void TestSamples::headersMatchTheMappings()
{
    QFETCH(QString, file);
    QFETCH(QString, table);
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(file);
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    int dataRows = 0;
    const QStringList headers = firstRow(path, &dataRows);
    QVERIFY(dataRows > 0);
    QSqlQuery q;
    // Only mappings flagged F_iFlag = 1 for this table are compared.
    QVERIFY(TestDb::db().query(Sql("select F_Field from cfg_import where F_tablename = ? and F_iFlag = 1", {table}), q));
    int mappings = 0;
    while (q.next()) {
        // A target whose mapping starts blank (the credit limit) has no column in the samples.
        if (q.value(0).toString().isEmpty())
            continue;
        ++mappings;
        QVERIFY2(headers.contains(q.value(0).toString()), qPrintable(q.value(0).toString()));
    }
    // Every non-blank mapping must be among the headers, and there must be as many headers as
    // mappings. So an extra text header fails unless mappings repeat.
    QCOMPARE(mappings, int(headers.size()));
}

TARVO_DB_TEST_MAIN(TestSamples)
#include "tst_samples.moc"
