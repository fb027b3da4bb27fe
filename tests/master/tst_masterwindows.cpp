// The master-data windows, driven through their objectNames and the scripted message service.

#include "Builders.h"
#include "CategoryTreeStore.h"
#include "DataDm.h"
#include "DataGrid.h"
#include "Messages.h"
#include "AppState.h"
#include "MoneyEdit.h"
#include "NumberFormat.h"
#include "Photos.h"
#include "PictureFiles.h"
#include "TestDb.h"
#include "WindowTests.h"
#include "uDLGenterCaption.h"
#include "uDlgCltXz.h"
#include "uDlgEditGoodType.h"
#include "uDlgGoodXz.h"
#include "uFrmCodeMan.h"
#include "uFrmGoodEdit.h"
#include "uFrmGoodGl.h"
#include "uFrmTreeCodeMan.h"
#include "ufrmCltEdit.h"
#include "ufrmCltMan.h"
#include "ufrmEmpEdit.h"
#include "ufrmEmpMan.h"
#include "ufrmImageDisp.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using WindowTests::onModal;

namespace {

// Returns F_Code of every grid row in model order. Tests compare the result to ordered lists, so
// both order and count matter.
QStringList codes(const DataGrid* g)
{
    QStringList c;
    for (int r = 0; r < g->gridModel()->rowCount(); ++r)
        c << g->gridModel()->value(r, QStringLiteral("F_Code")).toString();
    return c;
}

// Takes the first item whose column-0 text matches exactly, searching all levels. It returns null
// when there is none, so callers QVERIFY the result.
QTreeWidgetItem* itemNamed(QTreeWidget* tree, const QString& name)
{
    const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Inserts one goods under the given category path, disabled when flag is nonzero, with a fixed
// enter price.
void addGoods(const char* code, const char* name, const QString& type, int flag = 0)
{
    Build::Goods(QString::fromUtf8(code), QString::fromUtf8(name))
        .category(type)
        .disabled(flag != 0)
        .enterPrice(Money::fromUnits(100000))
        .insert();
}

// Receives the goods lines the picker adds and keeps them in order. It supplies a fixed client
// text and document code, and the picker test expects that document code copied into each line.
class LineCollector : public GoodsLineReceiver
{
public:
    QList<GoodsLine> lines;
    QString clientText() const override { return QStringLiteral("甲公司"); }
    QString currentDocCode() const override { return QStringLiteral("XSD20240105001"); }
    void appendGoodsLine(const GoodsLine& line) override { lines.append(line); }
};
} // namespace

class TestMasterWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestDb::fresh(); }
    void init();
    void cleanup();

    void goodsListFiltersByTreeAndTyping();
    void batchCategoryChangeOfSelectedGoods();
    void deleteAsksAndRemovesOnlyTheCurrentRow_data();
    void deleteAsksAndRemovesOnlyTheCurrentRow();
    void goodsEditorSavesAndContinues();
    void moneyBoxShowsTheFormatAndTypingReplacesIt();
    void textBoxesTakeAtMostTheColumnWidth();
    void unitQuestion_data();
    void unitQuestion();
    void enterMovesToTheNextField();
    void clientEditorRefusesADuplicateName();
    void employeeEditorKeepsCodeAndStoresPhoto();
    void categoryWindowAddsThroughTheNameDialog();
    void categoryPicker();
    void codeListWindowHoldsChangesUntilSaved();
    void goodsPickerAddsLinesAndHidesThem();
    void pickersReturnTheGivenTextWhenCancelled();
    void pictureWindowZoomSteps();
    void pictureWindowZoomsALargePictureWithoutACopy();
    void clientListPrintsAndStoresItsLayout();

private:
    TestContext* m_ctx = nullptr;
    // Not owned. It points into *m_ctx and becomes invalid when the context is deleted, which is
    // why cleanup clears it together with m_ctx.
    ScriptedMessages* m_msg = nullptr; // m_ctx's
};

void TestMasterWindows::init()
{
    TestDb::resetData();
    m_ctx = new TestContext;
    m_msg = &m_ctx->messages();
}

void TestMasterWindows::cleanup()
{
    delete m_ctx;
    m_ctx = nullptr;
    m_msg = nullptr;
}

void TestMasterWindows::goodsListFiltersByTreeAndTyping()
{
    // Two category names share a prefix. Filtering on the first must not also take goods filed
    // under the second.
    TestDb::exec(Sql("insert into t_treecode(F_code, F_name, F_likecode, F_flag) values "
                     "('001', '食品', '\\\\食品', 'goodtype'), ('002', '食品类', '\\\\食品类', 'goodtype')"));
    addGoods("A1", "苹果", QStringLiteral("\\\\食品"));
    addGoods("A2", "梨", QStringLiteral("\\\\食品"), 1);
    addGoods("B1", "饼干", QStringLiteral("\\\\食品类"));
    TFrmGoodGl w;
    w.show();
    QCOMPARE(w.recordCount(), 0); // empty until the first query
    QTreeWidgetItem* food = itemNamed(w.tvTree, QStringLiteral("食品"));
    QVERIFY(food);
    w.tvTree->setCurrentItem(food);
    // The current item is set first, then the double-click signal is emitted by hand to run the
    // query for that item.
    emit w.tvTree->itemDoubleClicked(food, 0);
    // A2 is disabled and hidden, and B1 belongs to the other category.
    QCOMPARE(codes(w.DBGridEh1), QStringList{"A1"});

    w.CheckBox2->click(); // 包含已停用
    QCOMPARE(codes(w.DBGridEh1), (QStringList{"A1", "A2"}));
    // Once included, the disabled row is painted with red text, while an active row has no text
    // colour at all (an invalid QColor).
    QCOMPARE(w.DBGridEh1->rowColors(1).text, QColor(Qt::red));
    QVERIFY(!w.DBGridEh1->rowColors(0).text.isValid());

    // Selecting the root drops the category filter, so the code search below covers every goods.
    w.tvTree->setCurrentItem(w.tvTree->topLevelItem(0));
    w.ComboBox1->setCurrentIndex(0); // 编  号
    QTest::keyClicks(w.Edit1, QStringLiteral("b"));
    // Lower-case b finds B1, so matching ignores letter case. QTRY_COMPARE polls because the
    // filter runs only after the typing timer fires.
    QTRY_COMPARE(codes(w.DBGridEh1), QStringList{"B1"}); // filtered while typing, once the typing pauses
    QCOMPARE(w.StatusPanels[2]->text(), QStringLiteral("记录数：1"));

    // A text longer than the code column can match nothing: refused with a message, the rows kept.
    w.Edit1->setText(QString(51, QLatin1Char('B')));
    w.RunQuery();
    QCOMPARE(m_msg->lastText(), QStringLiteral("“编号”不能超过 50 个字符！"));
    QCOMPARE(codes(w.DBGridEh1), QStringList{"B1"});
}

void TestMasterWindows::batchCategoryChangeOfSelectedGoods()
{
    // One category exists, while all three goods start under a path that is not in the tree.
    TestDb::exec(Sql("insert into t_treecode(F_code, F_name, F_likecode, F_flag) values ('001', '饮料', '\\\\饮料', 'goodtype')"));
    addGoods("A1", "甲", QStringLiteral("\\\\旧"));
    addGoods("A2", "乙", QStringLiteral("\\\\旧"));
    addGoods("A3", "丙", QStringLiteral("\\\\旧"));
    TFrmGoodGl w;
    w.show();
    w.tvTree->setCurrentItem(w.tvTree->topLevelItem(0));
    w.RunQuery();
    QItemSelectionModel* sel = w.DBGridEh1->selectionModel();
    sel->clearSelection();
    // The editor's Edit1 is read-only, so the handler writes the path straight into it and
    // confirms with Button1.
    auto pickCategory = [](QWidget* dlg) {
        auto* d = qobject_cast<TDlgEditGoodType*>(dlg);
        QVERIFY(d);
        QVERIFY(d->Edit1->isReadOnly());
        d->Edit1->setText(QStringLiteral("\\\\饮料")); // as the category picker puts it there
        d->Button1->click();
    };
    // Nothing selected: the notice, nothing written.
    m_msg->answers.enqueue(AnswerYes);
    // The handler is registered before the action is triggered, because the dialog opens during
    // the trigger call.
    onModal(pickCategory);
    w.N4->trigger();
    QCOMPARE(m_msg->lastText(), GoodsText::NothingSelected);
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_goods where F_Type = '\\\\饮料'")).toInt(), 0);

    // Rows 0 and 2 (A1 and A3) are selected. A2 must keep its old path.
    for (int row : {0, 2})
        sel->select(w.DBGridEh1->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_msg->answers.enqueue(AnswerYes);
    onModal(pickCategory);
    w.N4->trigger();
    QCOMPARE(m_msg->shown.at(m_msg->shown.size() - 1).text, GoodsText::ChangeTypeQuestion);
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_goods where F_Type = '\\\\饮料'")).toInt(), 2);
    QCOMPARE(TestDb::scalar(Sql("select F_Type from t_goods where F_Code = 'A2'")).toString(), QStringLiteral("\\\\旧"));
    // The grid row is updated in place, without a new query.
    QCOMPARE(w.DBGridEh1->gridModel()->value(0, QStringLiteral("F_Type")).toString(), QStringLiteral("\\\\饮料"));

    // Answering no to the question asks for no category.
    m_msg->answers.enqueue(AnswerNo);
    w.N4->trigger();
    QCOMPARE(m_msg->lastText(), GoodsText::ChangeTypeQuestion);
}

void TestMasterWindows::deleteAsksAndRemovesOnlyTheCurrentRow_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("left");
    // Yes removes only A3. No removes nothing.
    QTest::newRow("ok") << int(AnswerYes) << QStringList{"A1", "A2"};
    QTest::newRow("cancel") << int(AnswerNo) << QStringList{"A1", "A2", "A3"};
}

void TestMasterWindows::deleteAsksAndRemovesOnlyTheCurrentRow()
{
    QFETCH(int, answer);
    QFETCH(QStringList, left);
    addGoods("A1", "甲", QString());
    addGoods("A2", "乙", QString());
    // A name with a quote and a backslash must appear in the question exactly as stored.
    addGoods("A3", "O'Neil\\丙", QString());
    TFrmGoodGl w;
    w.show();
    w.tvTree->setCurrentItem(w.tvTree->topLevelItem(0));
    w.RunQuery();
    QCOMPARE(w.recordCount(), 3);
    // Rows 1 and 3 selected, the cursor on row 3.
    QItemSelectionModel* sel = w.DBGridEh1->selectionModel();
    sel->select(w.DBGridEh1->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w.DBGridEh1->setCurrentRow(2);
    sel->select(w.DBGridEh1->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_msg->answers.enqueue(answer);
    w.tbDel->click();
    QCOMPARE(m_msg->shown.size(), 1);
    QCOMPARE(m_msg->shown.first().text, QStringLiteral("真的要删除商品O'Neil\\丙吗？"));
    QCOMPARE(m_msg->shown.first().caption, QStringLiteral("系统提示"));
    QCOMPARE(codes(w.DBGridEh1), left);
    // The database count must agree with the grid rows left.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_goods")).toInt(), int(left.size()));
}

void TestMasterWindows::goodsEditorSavesAndContinues()
{
    TFrmGoodGl list;
    list.show();
    list.tvTree->setCurrentItem(list.tvTree->topLevelItem(0));
    list.RunQuery();
    // The list is passed in so that after saving the editor can move the list onto the saved
    // goods.
    TFrmGoodEdit e(m_ctx->context(), &list);
    e.prepare(TMasterEditor::ModeNew);
    QVERIFY(!e.CheckBox1->isHidden()); // new mode: 连续新增 offered, ticked; no navigator
    QVERIFY(e.CheckBox1->isChecked());
    QVERIFY(e.DBNavigator1->isHidden());
    GridModel* stock = e.DBGridEh1->gridModel();
    // The department count comes from the rows resetData leaves.
    QCOMPARE(stock->rowCount(), 3); // one row per department
    // The surrounding blanks are trimmed away, since the row is found below as plain G7.
    e.edtCode->setText(QStringLiteral(" G7 "));
    e.edtName->setText(QStringLiteral("新品"));
    e.ceEnterprice->setValue(Money::fromString("12.5"));
    // Column 1 is the amount and column 2 the price. Row 1 at price 3 and amount 2 totals 6, and
    // the amounts 5 and 2 give the stored beginning amount of 7.
    QVERIFY(stock->setData(stock->index(0, 1), QStringLiteral("5")));
    QVERIFY(stock->setData(stock->index(1, 2), QStringLiteral("3")));
    QVERIFY(stock->setData(stock->index(1, 1), QStringLiteral("2")));
    QCOMPARE(Money::fromVariant(stock->value(1, QStringLiteral("F_totalPrice"))), Money::fromString("6"));
    QVERIFY(e.saveClicked());

    QCOMPARE(TestDb::scalar(Sql("select F_begAmount from t_goods where F_Code = 'G7'")).toDouble(), 7.0);
    // Only the two departments with entries get a t_begDept row. The untouched third one is not
    // stored.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_begDept where F_GoodCode = 'G7'")).toInt(), 2);
    // Continuous adding: the editor is empty again and the list stands on the saved goods.
    QVERIFY(e.edtCode->text().isEmpty());
    // Continuous adding keeps the dialog open without accepting it. The stock grid is rebuilt with
    // its three rows at zero.
    QCOMPARE(e.result(), int(QDialog::Rejected));
    QCOMPARE(e.DBGridEh1->gridModel()->rowCount(), 3);
    QCOMPARE(e.DBGridEh1->gridModel()->value(0, QStringLiteral("F_Amount")).toDouble(), 0.0);
    QCOMPARE(list.currentValue(QStringLiteral("F_Code")).toString(), QStringLiteral("G7"));

    // A second goods under the same code is refused and the code box gets the focus.
    e.edtCode->setText(QStringLiteral("g7"));
    // Lower-case g7 is refused as the same code. saveClicked returns false, shows DuplicateCode
    // and puts the focus back on the code box.
    QVERIFY(!e.saveClicked());
    QCOMPARE(m_msg->lastText(), GoodsText::DuplicateCode);
    QCOMPARE(e.focusWidget(), e.edtCode);
}

void TestMasterWindows::moneyBoxShowsTheFormatAndTypingReplacesIt()
{
    AppState& state = appState();
    // The global formats are saved here and restored right after the two editors are built, so the
    // editors take the formats at construction. Restoring before the checks keeps other tests
    // unaffected even if a check fails.
    const NumberFormats saved{state.QtyFormat, state.PriceFormat, state.TotalFormat};
    const NumberFormats configured = BuildNumberFormats(0, 2, 3);
    state.PriceFormat = configured.price;
    state.TotalFormat = configured.total;
    TFrmGoodEdit e(m_ctx->context(), nullptr);
    TfrmCltEdit c(m_ctx->context(), nullptr);
    state.PriceFormat = saved.price;
    state.TotalFormat = saved.total;
    e.prepare(TMasterEditor::ModeNew);
    e.show();
    e.activateWindow();
    // The window must be active for the focus and mouse checks below to mean anything.
    QVERIFY(QTest::qWaitForWindowActive(&e));
    QCOMPARE(e.ceEnterprice->text(), QStringLiteral("￥0.00")); // the configured decimals, not four
    c.prepare(TMasterEditor::ModeNew);
    c.ceBegPrice->setValue(Money::fromString("1234.5"));
    QCOMPARE(c.ceBegPrice->text(), QStringLiteral("￥1,234.50"));

    // A click after the sign, then typing: the typed number replaces the value.
    e.ceEnterprice->setValue(Money::fromString("7"));
    // Clicking near the right edge gives the box focus and selects its whole text, so typing
    // replaces the value instead of inserting into it.
    QTest::mouseClick(e.ceEnterprice, Qt::LeftButton, {}, QPoint(e.ceEnterprice->width() - 4, e.ceEnterprice->height() / 2));
    QCOMPARE(QApplication::focusWidget(), e.ceEnterprice);
    QVERIFY(e.ceEnterprice->hasSelectedText());
    QTest::keyClicks(e.ceEnterprice, QStringLiteral("12.5"));
    QCOMPARE(e.ceEnterprice->value(), Money::fromString("12.5")); // read while still typing
    e.edtName->setFocus(Qt::TabFocusReason);
    // On leaving, the text is reformatted with the sign, thousands grouping and two decimals.
    QCOMPARE(e.ceEnterprice->text(), QStringLiteral("￥12.50"));
    QCOMPARE(e.ceEnterprice->value(), Money::fromString("12.5"));
    // Entered with Tab, the whole value is selected too; more decimals than shown round half away.
    e.ceEnterprice->setFocus(Qt::TabFocusReason);
    QCOMPARE(e.ceEnterprice->selectedText(), QStringLiteral("12.50"));
    QTest::keyClicks(e.ceEnterprice, QStringLiteral("0.125"));
    e.edtName->setFocus(Qt::TabFocusReason);
    // 0.125 typed becomes 0.13 when the box is left.
    QCOMPARE(e.ceEnterprice->value(), Money::fromString("0.13"));
    // A value from the database with more decimals than shown is kept unless retyped.
    e.ceEnterprice->setValue(Money::fromString("3.3333"));
    QCOMPARE(e.ceEnterprice->text(), QStringLiteral("￥3.33"));
    e.ceEnterprice->setFocus(Qt::TabFocusReason);
    e.edtName->setFocus(Qt::TabFocusReason);
    // Rounding applies only to a retyped value. Entering and leaving without typing keeps all four
    // stored decimals.
    QCOMPARE(e.ceEnterprice->value(), Money::fromString("3.3333"));
}

void TestMasterWindows::textBoxesTakeAtMostTheColumnWidth()
{
    // 300 characters exceed every limit checked here. Lengths are counted in QChars.
    const QString tooLong(300, QChar(0x540D)); // 名
    auto typed = [&tooLong](QLineEdit* box) {
        box->clear();
        box->insert(tooLong); // what typing or pasting goes through
        return box->text().size();
    };
    TFrmGoodEdit g(m_ctx->context(), nullptr);
    // Names and addresses take 255 characters. Codes, units, postcodes and phones take 50.
    QCOMPARE(typed(g.edtName), 255);
    QCOMPARE(typed(g.edtCode), 50);
    QCOMPARE(typed(g.cbbUnit->lineEdit()), 50);
    // Mem is a plain text edit. With one character already present, the 300 inserted are cut to
    // 254, keeping the total at 255.
    g.Mem->insertPlainText(QStringLiteral("前"));
    g.Mem->insertPlainText(tooLong);
    QCOMPARE(g.Mem->toPlainText().size(), 255);
    QVERIFY(g.Mem->toPlainText().startsWith(QStringLiteral("前名"))); // the text there stays whole
    TfrmCltEdit c(m_ctx->context(), nullptr);
    QCOMPARE(typed(c.edtAddress), 255);
    QCOMPARE(typed(c.edtPostcode), 50);
    QCOMPARE(typed(c.cbbtype->lineEdit()), 50);
    TfrmEmpEdit m(m_ctx->context(), nullptr);
    QCOMPARE(typed(m.edtName), 50);
    QCOMPARE(typed(m.edtphone), 50);
    // What the box took is saved whole.
    g.prepare(TMasterEditor::ModeNew);
    typed(g.edtName);
    g.edtCode->setText(QStringLiteral("L1"));
    // On a refused save the last message is printed with the failure.
    QVERIFY2(g.saveClicked(), qPrintable(m_msg->lastText()));
    QCOMPARE(TestDb::scalar(Sql("select F_Name from t_goods where F_Code = 'L1'")).toString(), tooLong.left(255));
}

void TestMasterWindows::unitQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("boxAfter");
    QTest::addColumn<int>("unitsAdded");
    QTest::newRow("no-empties-the-box") << int(AnswerNo) << "" << 0;
    QTest::newRow("yes-adds-the-unit-once") << int(AnswerYes) << "O'桶" << 1;
}

void TestMasterWindows::unitQuestion()
{
    QFETCH(int, answer);
    QFETCH(QString, boxAfter);
    QFETCH(int, unitsAdded);
    // Counted first because resetData may already hold units.
    const int before = TestDb::scalar(Sql("select count(*) from t_code where F_type = 'goodunit'")).toInt();
    TFrmGoodEdit e(m_ctx->context(), nullptr);
    e.prepare(TMasterEditor::ModeNew);
    e.show();
    e.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&e));
    e.cbbUnit->setFocus(Qt::TabFocusReason);
    // Focusing the unit box fills its list.
    QVERIFY(e.cbbUnit->count() > 0); // filled on entering
    e.cbbUnit->setEditText(QStringLiteral("O'桶"));
    m_msg->answers.enqueue(answer);
    // Leaving the box with an unknown unit asks NewUnitQuestion exactly once. No empties the box
    // and keeps the focus there. Yes stores one unit and moves the focus to edtBarCode rather than
    // to the name box.
    e.edtName->setFocus(Qt::TabFocusReason); // leaving the box
    QCOMPARE(m_msg->texts(), QStringList{GoodsText::NewUnitQuestion});
    QCOMPARE(e.cbbUnit->currentText(), boxAfter);
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_code where F_type = 'goodunit'")).toInt(), before + unitsAdded);
    if (answer == AnswerNo)
        QCOMPARE(QApplication::focusWidget(), e.cbbUnit);
    else
        QCOMPARE(QApplication::focusWidget(), e.edtBarCode);
    // A known unit asks nothing.
    m_msg->clear();
    e.cbbUnit->setFocus(Qt::TabFocusReason);
    // 箱 must already be in the filled list, so leaving asks nothing.
    e.cbbUnit->setEditText(QStringLiteral("箱"));
    e.edtName->setFocus(Qt::TabFocusReason);
    QVERIFY(m_msg->shown.isEmpty());
}

void TestMasterWindows::enterMovesToTheNextField()
{
    TfrmCltEdit e(m_ctx->context(), nullptr);
    e.prepare(TMasterEditor::ModeNew);
    e.show();
    e.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&e));
    e.edtcode->setFocus();
    // Enter (as Tab) follows the two columns of the form row by row, as they are read.
    auto focused = [] {
        QWidget* w = QApplication::focusWidget();
        while (w && (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))))
            w = w->parentWidget(); // the line edit inside a combo or spin box counts as its owner
        return w ? w->objectName() : QString();
    };
    QStringList visited{focused()};
    // Nine presses plus the starting field give the ten names expected.
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        visited << focused();
    }
    QCOMPARE(visited, (QStringList{"edtcode", "cbbtype", "edtName", "edtLinkman", "edtphone", "edthandphone",
                                   "edtFax", "edtPostcode", "edtAddress", "ceBegPrice"}));
    // No button was triggered by Enter, and no message appeared.
    QCOMPARE(e.result(), int(QDialog::Rejected)); // Enter did not press a button
    QVERIFY(m_msg->shown.isEmpty());
}

void TestMasterWindows::clientEditorRefusesADuplicateName()
{
    // An active client already holds the name. The new client has a different code, so only the
    // name clashes.
    Build::Client("K1", "甲公司").disabled(false).insert();
    TfrmCltEdit e(m_ctx->context(), nullptr);
    e.prepare(TMasterEditor::ModeNew);
    e.edtcode->setText(QStringLiteral("K2"));
    e.edtName->setText(QStringLiteral("甲公司"));
    e.edtName->setFocus();
    QVERIFY(!e.saveClicked());
    QCOMPARE(m_msg->lastText(), ClientText::DuplicateName);
    // The refusal is an information message. The focus goes to the code box even though it started
    // on the name box, and no row is added.
    QCOMPARE(m_msg->shown.last().kind, int(MessInfo));
    QCOMPARE(e.focusWidget(), e.edtcode);
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_client")).toInt(), 1);
}

void TestMasterWindows::employeeEditorKeepsCodeAndStoresPhoto()
{
    QTemporaryDir dir;
    // 40 by 30 pixels at three bytes each, all set to one value, encoded as JPEG under an
    // upper-case extension.
    RawImage img;
    img.width = 40;
    img.height = 30;
    img.rgb = QByteArray(40 * 30 * 3, char(90));
    QByteArray jpeg;
    QVERIFY(EncodeJpeg(img, &jpeg));
    const QString file = dir.filePath(QStringLiteral("张三.JPG"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(jpeg);
    }
    TfrmEmpEdit e(m_ctx->context(), nullptr);
    e.prepare(TMasterEditor::ModeNew);
    // With the box unticked, a successful save closes the dialog as Accepted.
    QVERIFY(!e.CheckBox1->isChecked()); // unticked by default here
    QVERIFY(!e.edtcode->isReadOnly());
    e.edtcode->setText(QStringLiteral("E1"));
    e.edtName->setText(QStringLiteral("张三"));
    e.takePicture(file);
    QCOMPARE(e.picture().width(), 40);
    QVERIFY(e.saveClicked());
    QCOMPARE(e.result(), int(QDialog::Accepted)); // not continuing: closed
    // Only the file name is stored as the path. The image column holds the JPEG bytes, which begin
    // with the JPEG start-of-image marker.
    QCOMPARE(TestDb::scalar(Sql("select F_imagePath from t_employee where F_Code = 'E1'")).toString(),
             QStringLiteral("张三.JPG"));
    QVERIFY(TestDb::scalar(Sql("select F_EmpImage from t_employee where F_Code = 'E1'")).toByteArray().startsWith("\xFF\xD8"));

    // Edited from the list: the code is read-only, the photo comes back from the database.
    TfrmEmpMan list;
    list.show();
    // The list opens filled with the one saved employee, and the edit-mode editor reads its
    // current row.
    QCOMPARE(list.recordCount(), 1);
    TfrmEmpEdit edit(m_ctx->context(), &list);
    edit.prepare(TMasterEditor::ModeEdit);
    QVERIFY(edit.edtcode->isReadOnly());
    QVERIFY(edit.CheckBox1->isHidden());
    QVERIFY(!edit.DBNavigator1->isHidden());
    QCOMPARE(edit.edtName->text(), QStringLiteral("张三"));
    QCOMPARE(edit.picturePath(), QStringLiteral("张三.JPG"));
    QCOMPARE(edit.picture().size(), QSize(40, 30));

    // A file that is no picture is refused with the reading error; the photo stays.
    const QString broken = dir.filePath(QStringLiteral("坏.jpg"));
    {
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    // The broken file is given to the first editor. Its picturePath keeps the full path it took
    // earlier, while the reopened editor holds only the stored file name.
    e.takePicture(broken);
    QCOMPARE(m_msg->lastText(), PictureReadError(broken));
    QCOMPARE(e.picturePath(), file);
}

void TestMasterWindows::categoryWindowAddsThroughTheNameDialog()
{
    TFrmTreeCodeMan w(m_ctx->context());
    w.SetMode(1);
    // Panel4 is hidden in mode 1.
    QVERIFY(!w.Panel4->isVisibleTo(&w));
    w.tvTree->setCurrentItem(w.tvTree->topLevelItem(0));
    w.acAdd->trigger(); // a sibling of the root
    QCOMPARE(m_msg->lastText(), CategoryText::NoRootSibling);

    // The handler checks the title, then clicks OK with a blank name, which is refused while the
    // dialog stays open. It then confirms with a name containing a quote.
    onModal([this](QWidget* dlg) {
        auto* d = qobject_cast<TDLGenterCaption*>(dlg);
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("添加 000 商品类型 子类"));
        d->edtCurValue->setText(QStringLiteral("  "));
        d->Button1->click(); // a blank name is refused, the dialog stays
        QCOMPARE(m_msg->lastText(), CategoryText::BlankName);
        d->edtCurValue->setText(QStringLiteral("O'食品"));
        d->Button1->click();
    });
    w.acAddChild->trigger();
    // The first child of the root gets code 001, and its path is the prefix plus the name exactly
    // as typed. The tree then selects the new item.
    QCOMPARE(TestDb::scalar(Sql("select F_likecode from t_treecode where F_code = '001'")).toString(),
             QStringLiteral("\\\\O'食品"));
    QCOMPARE(w.tvTree->currentItem()->text(0), QStringLiteral("O'食品"));

    // Renaming: the dialog starts with the current name.
    onModal([](QWidget* dlg) {
        auto* d = qobject_cast<TDLGenterCaption*>(dlg);
        QCOMPARE(d->edtCurValue->text(), QStringLiteral("O'食品"));
        d->edtCurValue->setText(QStringLiteral("食品"));
        d->Button1->click();
    });
    w.acEdit->trigger();
    QCOMPARE(w.tvTree->currentItem()->text(0), QStringLiteral("食品"));

    m_msg->answers.enqueue(AnswerYes);
    w.acDelete->trigger();
    // The question names the code and the current name. Yes empties t_treecode and the tree node.
    QCOMPARE(m_msg->lastText(), CategoryText::DeleteQuestion(QStringLiteral("001"), QStringLiteral("食品")));
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_treecode")).toInt(), 0);
    QCOMPARE(w.tvTree->topLevelItem(0)->childCount(), 0);
}

void TestMasterWindows::categoryPicker()
{
    TestDb::exec(Sql("insert into t_treecode(F_code, F_name, F_likecode, F_flag) values "
                     "('001', '食品', '\\\\食品', 'goodtype'), ('001001', '饮料', '\\\\食品\\饮料', 'goodtype')"));
    {
        TFrmTreeCodeMan w(m_ctx->context());
        // Mode 2 is the picking mode. The handler is registered before SelectPath, which opens the
        // dialog.
        w.SetMode(2);
        onModal([&w](QWidget*) {
            QCOMPARE(w.tvTree->currentItem()->text(0), QStringLiteral("饮料")); // the given path is selected
            w.BitBtn2->click();
        });
        // The given path is preselected. BitBtn2 closes the dialog, and the same path comes back.
        QCOMPARE(w.SelectPath(QStringLiteral("\\\\食品\\饮料")), QStringLiteral("\\\\食品\\饮料"));
    }
    {
        TFrmTreeCodeMan w(m_ctx->context());
        w.SetMode(2);
        onModal([this, &w](QWidget*) {
            w.tvTree->setCurrentItem(w.tvTree->topLevelItem(0));
            // Choosing the root is refused with NoRootPick and the dialog stays open for a second
            // choice. With an empty given path, the chosen item's path is returned.
            w.BitBtn1->click(); // the root cannot be chosen
            QCOMPARE(m_msg->lastText(), CategoryText::NoRootPick);
            w.tvTree->setCurrentItem(itemNamed(w.tvTree, QStringLiteral("食品")));
            w.BitBtn1->click();
        });
        QCOMPARE(w.SelectPath(QString()), QStringLiteral("\\\\食品"));
    }
}

void TestMasterWindows::codeListWindowHoldsChangesUntilSaved()
{
    TFrmCodeMan w(m_ctx->context());
    w.show();
    w.PageControl1->setCurrentIndex(7); // 特殊符号
    // Page 7 edits the codes stored under type abSheet1. Save stays disabled until editing starts.
    QCOMPARE(w.currentType(), QStringLiteral("abSheet1"));
    QVERIFY(!w.tbSave->isEnabled());
    w.tbNew->click();
    QVERIFY(w.isEditing());
    QVERIFY(w.tbSave->isEnabled());
    // While editing, the page control is disabled, so the type cannot change. New adds one blank
    // row.
    QVERIFY(!w.PageControl1->isEnabled());
    GridModel* m = w.DBGridEh1->gridModel();
    QCOMPARE(m->rowCount(), 1);
    QVERIFY(m->setData(m->index(0, 0), QStringLiteral("★")));
    w.tbCancel->click();
    // Cancel drops the unsaved row, and nothing reaches t_code.
    QCOMPARE(m->rowCount(), 0);
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_code where F_type = 'abSheet1'")).toInt(), 0);

    w.tbNew->click();
    QVERIFY(m->setData(m->index(0, 0), QStringLiteral("★")));
    w.tbSave->click();
    QVERIFY(!w.isEditing());
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_code where F_type = 'abSheet1' and F_name = '★'")).toInt(), 1);

    m_msg->answers.enqueue(AnswerYes);
    w.DBGridEh1->setCurrentRow(0);
    w.tbDel->click();
    // The question names the page caption and the value. After yes the row is gone.
    QCOMPARE(m_msg->lastText(), QStringLiteral("真的要删除 \"特殊符号\"★吗？"));
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_code where F_type = 'abSheet1'")).toInt(), 0);
    // Deleting from the empty list gives the empty-table notice without asking, so no answer is
    // queued.
    w.tbDel->click();
    QCOMPARE(m_msg->lastText(), QStringLiteral("此表是空表，不需要删除！"));
}

void TestMasterWindows::goodsPickerAddsLinesAndHidesThem()
{
    addGoods("A1", "甲", QString());
    addGoods("A2", "乙", QString());
    addGoods("A3", "丙", QString(), 1); // disabled goods are offered when adding
    LineCollector doc;
    TDlgGoodXz dlg(m_ctx->context());
    dlg.DocMode = DocSalesOut;
    onModal([&dlg](QWidget*) {
        QCOMPARE(codes(dlg.DBGridEh1), (QStringList{"A1", "A2", "A3"}));
        dlg.DBGridEh1->setCurrentRow(0);
        // A double-click adds the row at once and hides it from the list, and the count label
        // drops to 2. BitBtn1 then adds the current row, A2, and closes.
        emit dlg.DBGridEh1->rowDoubleClicked(0);
        QCOMPARE(codes(dlg.DBGridEh1), (QStringList{"A2", "A3"}));
        QCOMPARE(dlg.Label2->text(), QStringLiteral("当前货品数量： 2 个"));
        dlg.DBGridEh1->setCurrentRow(0);
        dlg.BitBtn1->click(); // adds A2 and closes
    });
    // Lines arrive in the order they were added. Each carries the receiver's document code and the
    // goods price.
    dlg.AddGoodsLines(doc);
    QCOMPARE(doc.lines.size(), 2);
    QCOMPARE(doc.lines.at(0).goodCode, QStringLiteral("A1"));
    QCOMPARE(doc.lines.at(1).goodCode, QStringLiteral("A2"));
    QCOMPARE(doc.lines.at(1).price, Money::fromString("10"));
    QCOMPARE(doc.lines.at(1).docCode, QStringLiteral("XSD20240105001"));
}

void TestMasterWindows::pickersReturnTheGivenTextWhenCancelled()
{
    addGoods("A1", "甲", QString());
    addGoods("A3", "丙", QString(), 1);
    Build::Client("K1", "甲公司").disabled(false).insert();
    Build::Client("K2", "乙公司").disabled().insert();
    {
        TDlgGoodXz dlg(m_ctx->context());
        onModal([&dlg](QWidget*) {
            // When picking, disabled goods are hidden. Cancel returns the given text unchanged.
            QCOMPARE(codes(dlg.DBGridEh1), QStringList{"A1"}); // the first list hides disabled goods
            dlg.BitBtn2->click();
        });
        QCOMPARE(dlg.PickGoods(QStringLiteral("typed")), QStringLiteral("typed"));
    }
    {
        TDlgGoodXz dlg(m_ctx->context());
        onModal([&dlg](QWidget*) { dlg.BitBtn1->click(); });
        // OK returns the code of the current row.
        QCOMPARE(dlg.PickGoods(QStringLiteral("typed")), QStringLiteral("A1"));
    }
    {
        TDlgCltXz dlg(m_ctx->context());
        onModal([&dlg](QWidget*) {
            // Disabled clients are hidden too.
            QCOMPARE(codes(dlg.DBGrid1), QStringList{"K1"});
            dlg.BitBtn2->click();
        });
        QCOMPARE(dlg.PickClient(QStringLiteral("旧")), QStringLiteral("旧"));
    }
    {
        TDlgCltXz dlg(m_ctx->context());
        onModal([&dlg](QWidget*) { dlg.BitBtn1->click(); });
        // The client picker returns the client's name, not its code.
        QCOMPARE(dlg.PickClient(QStringLiteral("旧")), QStringLiteral("甲公司"));
    }
}

void TestMasterWindows::pictureWindowZoomSteps()
{
    TfrmImageDisp v(m_ctx->context());
    v.setStartPicture(QImage(200, 100, QImage::Format_RGB32));
    // A new picture starts at step 9.
    QCOMPARE(v.zoomStep(), 9);
    QList<double> factors;
    // Six presses walk through the factors listed until ActMax is disabled at the top.
    while (v.ActMax->isEnabled()) {
        v.ActMax->trigger();
        factors << TfrmImageDisp::zoomFactor(v.zoomStep());
    }
    QCOMPARE(factors, (QList<double>{1.5, 2, 3, 5, 7, 10}));
    QVERIFY(v.ActMin->isEnabled());
    // Space returns to step 9, and so does Slash below. Eight ActMin presses from 9 reach step 1,
    // where ActMin is disabled.
    QTest::keyClick(&v, Qt::Key_Space);
    QCOMPARE(v.zoomStep(), 9);
    for (int i = 0; i < 8; ++i)
        v.ActMin->trigger();
    QCOMPARE(v.zoomStep(), 1);
    QVERIFY(!v.ActMin->isEnabled());
    QVERIFY(v.ActMax->isEnabled());
    QTest::keyClick(&v, Qt::Key_Slash);
    QCOMPARE(v.zoomStep(), 9);
}

namespace {
// The process's peak resident memory in bytes (Linux); -1 where it cannot be read.
qint64 peakMemory()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // A line reads like VmHWM: followed by blanks and a kilobyte count. The first field after the
    // tag is that count, so it is multiplied by 1024.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}
} // namespace

void TestMasterWindows::pictureWindowZoomsALargePictureWithoutACopy()
{
    // A camera photograph, left half red and right half blue.
    QTemporaryDir dir;
    // Left half red, right half blue. The image is saved as BMP, then released so its memory stays
    // out of the measurement.
    QImage photo(3000, 2000, QImage::Format_RGB32);
    photo.fill(Qt::red);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = photo.width() / 2; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(0, 0, 255));
    const QString file = dir.filePath(QStringLiteral("photo.bmp"));
    QVERIFY(photo.save(file));
    photo = QImage();

    TfrmImageDisp v(m_ctx->context());
    QVERIFY(v.loadFile(file));
    v.show();
    // Loading and the first paint are finished before the baseline is taken, so only the zooming
    // is measured.
    QApplication::processEvents();
    const qint64 before = peakMemory();
    while (v.ActMax->isEnabled())
        v.ActMax->trigger(); // up to 10 times the size
    QApplication::processEvents();
    auto* view = v.findChild<QWidget*>(QStringLiteral("Image1"));
    QVERIFY(view);
    // The view widget has the full zoomed size, ten times 3000 by 2000.
    QCOMPARE(view->size(), QSize(30000, 20000));
    auto* scroll = v.findChild<QScrollArea*>(QStringLiteral("ScrollBox1"));
    QVERIFY(scroll);
    // The part shown is painted from the picture itself: red at the left edge, blue at the right.
    for (const auto& [atRight, colour] : {std::pair{false, QColor(Qt::red)}, std::pair{true, QColor(Qt::blue)}}) {
        // Scrolling to each end and grabbing the viewport checks the middle pixel of what is
        // actually painted there.
        scroll->horizontalScrollBar()->setValue(atRight ? scroll->horizontalScrollBar()->maximum() : 0);
        const QImage shown = scroll->viewport()->grab().toImage();
        QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), colour);
    }
    // A zoomed copy of the whole picture would take 2.4 GB (and its pixmap as much again).
    if (before > 0)
        QVERIFY2(peakMemory() - before < 300LL * 1024 * 1024,
                 qPrintable(QStringLiteral("zooming took %1 MB").arg((peakMemory() - before) >> 20)));
}

void TestMasterWindows::clientListPrintsAndStoresItsLayout()
{
    TfrmCltMan w;
    w.show();
    QCOMPARE(w.recordCount(), 0); // opened filled: nothing there yet
    bool previewed = false;
    // Posts a zero-delay timer that closes whatever modal widget is active when it fires and
    // records that a preview appeared. A preview running modally inside the click processes the
    // timer in its own event loop.
    auto watch = [&previewed] {
        QTimer::singleShot(0, [&previewed] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                previewed = true;
                m->close();
            }
        });
    };
    watch();
    w.tbPrint->click(); // an empty list prints nothing
    // With no modal opened, processEvents runs the timer, which finds nothing to close.
    QApplication::processEvents();
    QVERIFY(!previewed);

    Build::Client("K1", "甲公司").owing(Money::fromUnits(1000000)).insert(); // flag left NULL
    // SpeedButton1 requeries the list. The client inserted with no flag set is listed.
    w.SpeedButton1->click();
    QCOMPARE(w.recordCount(), 1); // a null flag is an active client
    watch();
    w.tbPrint->click();
    QVERIFY(previewed);

    // "保存当前设置" stores the layout under "cltman".
    m_msg->answers.enqueue(AnswerYes);
    // N2 in the grid's popup menu asks first, and after yes it writes 15 cfg_Grid rows under
    // cltman.
    w.DBGridEh1->popupMenu()->findChild<QAction*>(QStringLiteral("N2"))->trigger();
    QCOMPARE(TestDb::scalar(Sql("select count(*) from cfg_Grid where F_Name = 'cltman'")).toInt(), 15);
}

TARVO_GUI_TEST_MAIN(TestMasterWindows)
#include "tst_masterwindows.moc"
