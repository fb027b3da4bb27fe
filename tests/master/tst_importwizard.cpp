// The Excel import wizard, driven through its controls and the scripted messages.

#include "ExcelImport.h"
#include "Messages.h"
#include "TestContext.h"
#include "TestDb.h"
#include "ufrmExcelImport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

// Each test drives a fresh TfrmExcelImport through its own buttons. Messages go to the
// TestContext, which records every shown text and answers questions from its queue of scripted
// answers.
class TestImportWizard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The schema is built once for the whole class. Each test then only resets the rows in init.
    void initTestCase() { TestDb::fresh(); }
    void init()
    {
        // Rows are reset and a new context is made before every test function and every data row.
        // This way recorded texts and queued answers never carry over between tests.
        TestDb::resetData();
        m_ctx = new TestContext;
    }
    // The pointer is cleared along with the delete, so no later test can reach the previous test's
    // context.
    void cleanup() { delete m_ctx; m_ctx = nullptr; }

    void sampleFollowsTheTable_data();
    void sampleFollowsTheTable();
    void notAWorkbookStaysOnTheFilePage();
    void mappingReloadsAsStoredWhenGoingBack();
    void duplicateIsMarkedAndRefusedUntilDeleted();
    void markFollowsTheCorrectedCode();
    void failingRowIsTheWorksheetRow();
    void batchEditOfTheSelectedRows();

private:
    // Sample workbooks are looked up beside the test executable, so they must be deployed there.
    static QString sample(const char* name) { return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(name)); }
    // Button4 moves forward. On the last page it is also the finish button (its text becomes 完成
    // there). Button3 moves back and is disabled on page 0.
    static void next(TfrmExcelImport& w) { w.findChild<QPushButton*>(QStringLiteral("Button4"))->click(); }
    static void back(TfrmExcelImport& w) { w.findChild<QPushButton*>(QStringLiteral("Button3"))->click(); }
    // Replaces the selection with whole rows. The indices are zero-based model rows, and selecting
    // column 0 with the Rows flag takes the entire row.
    static void selectRows(QTableWidget* g, const QList<int>& rows)
    {
        g->clearSelection();
        for (int r : rows)
            g->selectionModel()->select(g->model()->index(r, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Counts every row of t_goods, to tell whether an import wrote anything.
    static qint64 goods() { return TestDb::scalar(Sql("select count(*) from t_goods")).toLongLong(); }

    TestContext* m_ctx = nullptr;
};

// Each table the wizard is opened for proposes its own sample workbook.
void TestImportWizard::sampleFollowsTheTable_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("sample");
    QTest::newRow("goods") << "t_goods" << "sample1.xls";
    QTest::newRow("clients") << "t_client" << "sample2.xls";
}

void TestImportWizard::sampleFollowsTheTable()
{
    QFETCH(QString, table);
    QFETCH(QString, sample);
    TfrmExcelImport w(m_ctx->context(), table);
    QCOMPARE(QFileInfo(w.edtSamplePath->text()).fileName(), sample);
    QCOMPARE(w.step(), 0);
    QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("Button3"))->isEnabled());
    // Button1 opens the sample. The context must record exactly one open request, for the very
    // path shown in edtSamplePath.
    w.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    QCOMPARE((*m_ctx)->openedDocuments, QStringList{w.edtSamplePath->text()});
}

void TestImportWizard::notAWorkbookStaysOnTheFilePage()
{
    // A text file with a workbook extension and one line of comma-separated headers.
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("notes.xls"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("货品编码,货品名称\n");
    f.close();
    // The fake workbook and a path that does not exist must be refused alike. The context is
    // cleared each round so texts() holds only this attempt's single NoSource message.
    for (const QString& file : {path, path + QStringLiteral(".missing")}) {
        (*m_ctx)->clear();
        TfrmExcelImport w(m_ctx->context(), QStringLiteral("t_goods"));
        w.edtXlsFileName->setText(file);
        next(w);
        QCOMPARE(w.step(), 0);
        QCOMPARE((*m_ctx)->texts(), QStringList{ExcelImportText::NoSource});
    }
}

void TestImportWizard::mappingReloadsAsStoredWhenGoingBack()
{
    TfrmExcelImport w(m_ctx->context(), QStringLiteral("t_goods"));
    w.edtXlsFileName->setText(sample("sample1.xls"));
    next(w);
    QCOMPARE(w.step(), 1);
    // Page 1 offers the one sheet of sample1 and shows a five-row raw preview of it.
    QCOMPARE(w.ComboBox1->count(), 1);
    QCOMPARE(w.DBGridEh1->rowCount(), 5);
    next(w);
    QCOMPARE(w.step(), 2);
    // Page 2 lists ten target fields. Each row holds a combo in column 1 that chooses the source
    // column, and the first one is pre-mapped to the 货品编码 header.
    QCOMPARE(w.DBGrid2->rowCount(), 10);
    auto* first = qobject_cast<QComboBox*>(w.DBGrid2->cellWidget(0, 1));
    QCOMPARE(first->currentText(), QStringLiteral("货品编码"));
    // Index 0 is the empty choice.
    first->setCurrentIndex(0); // cleared: not imported
    next(w);
    QCOMPARE(w.step(), 3);
    QCOMPARE(w.DBGridEh3->rowCount(), 5);
    QCOMPARE(w.DBGridEh3->item(0, 0)->text(), QString()); // the code was not mapped
    back(w);
    QCOMPARE(w.step(), 2);
    // Coming back to page 2 shows the mapping as stored, with the first field mapped again, not
    // the cleared choice. Nothing was shown to the user at any step.
    QCOMPARE(qobject_cast<QComboBox*>(w.DBGrid2->cellWidget(0, 1))->currentText(), QStringLiteral("货品编码"));
    QVERIFY((*m_ctx)->shown.isEmpty());
}

void TestImportWizard::duplicateIsMarkedAndRefusedUntilDeleted()
{
    // One stored goods with the code of the third sample row, so t_goods starts with 1 row.
    TestDb::exec(Sql("insert into t_goods (F_Code, F_Name) values ('SP0003', '已有')"));
    TfrmExcelImport w(m_ctx->context(), QStringLiteral("t_goods"));
    w.edtXlsFileName->setText(sample("sample1.xls"));
    next(w);
    next(w);
    next(w);
    QCOMPARE(w.step(), 3);
    QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("Button4"))->text(), QStringLiteral("完成"));
    // SP0003 is the third row: marked, the others not.
    QVERIFY(w.DBGridEh3->item(2, 0)->background().style() != Qt::NoBrush);
    QCOMPARE(w.DBGridEh3->item(1, 0)->background().style(), Qt::NoBrush);
    QVERIFY(w.lblDuplicates->text().contains(QLatin1String("SP0003")));
    // One duplicate refuses the whole import. Exactly one Failed message names the code, and the
    // count stays 1, so none of the other rows were written either.
    next(w); // 完成: refused
    QCOMPARE(w.step(), 3);
    QCOMPARE((*m_ctx)->shown.size(), 1);
    QVERIFY((*m_ctx)->lastText().startsWith(ExcelImportText::Failed));
    QVERIFY((*m_ctx)->lastText().contains(QLatin1String("SP0003")));
    QCOMPARE(goods(), qint64(1));
    // Deleted from the preview: the rest goes in.
    selectRows(w.DBGridEh3, {2});
    (*m_ctx)->answers.enqueue(AnswerYes);
    // N2Click deletes the selected preview rows only after a yes, so the answer is queued before
    // the call.
    w.N2Click();
    QCOMPARE(w.DBGridEh3->rowCount(), 4);
    QVERIFY(w.lblDuplicates->text().isEmpty());
    (*m_ctx)->clear();
    next(w);
    QCOMPARE((*m_ctx)->texts(), QStringList{ExcelImportText::Succeeded});
    QCOMPARE(goods(), qint64(5));
}

void TestImportWizard::markFollowsTheCorrectedCode()
{
    TestDb::exec(Sql("insert into t_goods (F_Code, F_Name) values ('SP0003', '已有')"));
    TfrmExcelImport w(m_ctx->context(), QStringLiteral("t_goods"));
    w.edtXlsFileName->setText(sample("sample1.xls"));
    next(w);
    next(w);
    next(w);
    QTableWidgetItem* code = w.DBGridEh3->item(2, 0);
    QVERIFY(code->background().style() != Qt::NoBrush);
    // Corrected in the preview: the mark and the warning go at once.
    code->setText(QStringLiteral("SP0003B"));
    QCOMPARE(code->background().style(), Qt::NoBrush);
    QCOMPARE(w.DBGridEh3->item(2, 1)->background().style(), Qt::NoBrush);
    QCOMPARE(code->toolTip(), QString());
    QVERIFY(w.lblDuplicates->text().isEmpty());
    // Changed back to the stored code with a blank and other letters: a duplicate again.
    code->setText(QStringLiteral("sp0003 "));
    QVERIFY(code->background().style() != Qt::NoBrush);
    QVERIFY(!w.lblDuplicates->text().isEmpty());
    // A new, unique code lets the import succeed, and it is stored exactly once.
    code->setText(QStringLiteral("SP0003C"));
    (*m_ctx)->clear();
    next(w);
    QCOMPARE((*m_ctx)->texts(), QStringList{ExcelImportText::Succeeded});
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_goods where F_Code = 'SP0003C'")).toInt(), 1);
}

void TestImportWizard::failingRowIsTheWorksheetRow()
{
    TfrmExcelImport w(m_ctx->context(), QStringLiteral("t_goods"));
    w.edtXlsFileName->setText(sample("sample1.xls"));
    next(w);
    next(w);
    next(w);
    // The preview numbers its rows as the worksheet does (the header is row 1).
    QCOMPARE(w.DBGridEh3->verticalHeaderItem(0)->text(), QStringLiteral("2"));
    const int priceCol = 7; // 销售单价
    // Preview row index r is worksheet row r + 2, so preview row 2 reports worksheet row 4 in the
    // expected AtRow text.
    w.DBGridEh3->item(2, priceCol)->setText(QStringLiteral("NaN"));
    next(w);
    QCOMPARE(w.step(), 3);
    QCOMPARE((*m_ctx)->lastText(), ExcelImportText::Failed + QLatin1Char('\n') +
                                       ExcelImportText::AtRow(ExcelImportText::FieldError(QStringLiteral("销售单价")), 4));
    // One bad field leaves the table as empty as resetData made it.
    QCOMPARE(goods(), qint64(0));
}

void TestImportWizard::batchEditOfTheSelectedRows()
{
    TfrmExcelImport w(m_ctx->context(), QStringLiteral("t_client"));
    w.edtXlsFileName->setText(sample("sample2.xls"));
    next(w);
    next(w);
    next(w);
    QCOMPARE(w.DBGridEh3->rowCount(), 3);
    w.DBGridEh3->clearSelection();
    // With no selection N1Click only shows the SelectRows notice.
    w.N1Click();
    QCOMPARE((*m_ctx)->texts(), QStringList{ExcelImportUiText::SelectRows});
    const int typeCol = 2; // 单位类型
    // Replacing askValue skips the input dialog and supplies the value to write.
    w.askValue = [] { return QStringLiteral("大客户"); };
    selectRows(w.DBGridEh3, {0, 2});
    // NoUpdate moves the current cell to the type column without disturbing the selection. N1Click
    // writes into the current column of each selected row, so row 1 keeps 零售商.
    w.DBGridEh3->setCurrentCell(0, typeCol, QItemSelectionModel::NoUpdate);
    w.N1Click();
    QCOMPARE(w.DBGridEh3->item(0, typeCol)->text(), QStringLiteral("大客户"));
    QCOMPARE(w.DBGridEh3->item(1, typeCol)->text(), QStringLiteral("零售商"));
    QCOMPARE(w.DBGridEh3->item(2, typeCol)->text(), QStringLiteral("大客户"));
    next(w);
    // Only the two edited rows are stored with the new type.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_client where F_Type = ?", {QStringLiteral("大客户")})).toInt(), 2);
}

// The moc include below is needed because the Q_OBJECT class is declared in this .cpp file.
TARVO_GUI_TEST_MAIN(TestImportWizard)
#include "tst_importwizard.moc"
