/*
 * Builds and drives the goods editor: a form over the goods record's fields and, below it, a grid
 * of the goods' opening stock, one row per depot. The base editor calls clearFields for a new
 * goods or loadRecord for an existing one, and both end by reading the opening stock into the grid
 * under m_loadedCode. For a new goods that code is the placeholder; for a loaded one it is the
 * trimmed stored code. Editing a row's amount or price recomputes that row's total. saveRecord
 * passes the collected record, the edit flag, m_loadedCode and the grid rows to
 * GoodsCatalogue::save in one call, then takes on the code and id it returns.
 */
#include "uFrmGoodEdit.h"

#include "AppState.h"
#include "CodeLists.h"
#include "DataDm.h"
#include "DataGrid.h"
#include "MasterListWindow.h"
#include "Messages.h"
#include "MoneyEdit.h"
#include "UiServices.h"
#include "uFrmTreeCodeMan.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// A code no goods has: what a new goods' opening stock is read under.
const QString kPlaceholderCode = QStringLiteral("-1\x01");
// Column order of every grid row. loadOpeningStock builds each row's values in this same order, so
// a change here must be matched there.
const QStringList kStockFields = {QStringLiteral("F_Depot"), QStringLiteral("F_Amount"), QStringLiteral("F_Price"),
                                  QStringLiteral("F_totalPrice")};
} // namespace

TFrmGoodEdit::TFrmGoodEdit(const WindowContext& windowContext, TMasterListWindow* list, QWidget* parent)
    : TMasterEditor(windowContext, list, parent)
{
    setObjectName(QStringLiteral("FrmGoodEdit"));
    setCaptions(QStringLiteral("商品信息编辑 - 新增"), QStringLiteral("商品信息编辑 - 修改"));
    setContinueByDefault(true);

    // Each line edit gets the given object name, which is the same as the member it is stored in.
    auto line = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    edtCode = line("edtCode");
    edtName = line("edtName");
    cbeType = line("cbeType");
    // The type field is a plain line edit with a trailing folder action rather than a combo. The
    // action's trigger is connected below to pickCategory.
    cbeTypeButton = cbeType->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    cbeTypeButton->setObjectName(QStringLiteral("cbeTypeButton"));
    edtSpec = line("edtSpec");
    cbbUnit = new QComboBox(this);
    cbbUnit->setObjectName(QStringLiteral("cbbUnit"));
    cbbUnit->setEditable(true);
    // NoInsert keeps typed text out of the unit list. A unit that is not listed is left to the
    // watchCodeBox set up further down.
    cbbUnit->setInsertPolicy(QComboBox::NoInsert);
    edtBarCode = line("edtBarCode");
    ceEnterprice = new MoneyEdit(this);
    ceEnterprice->setObjectName(QStringLiteral("ceEnterprice"));
    ceEnterprice->setFormat(context().formats().price);
    cbbDepot = new QComboBox(this);
    cbbDepot->setObjectName(QStringLiteral("cbbDepot"));
    cbbDepot->setEditable(true);
    cbbDepot->setInsertPolicy(QComboBox::NoInsert);
    Mem = new QPlainTextEdit(this);
    Mem->setObjectName(QStringLiteral("Mem"));
    Mem->setTabChangesFocus(true);
    Mem->setFixedHeight(48);
    cbFlag = new QCheckBox(QStringLiteral("停用"), this);
    cbFlag->setObjectName(QStringLiteral("cbFlag"));
    // Ties each listed widget to a t_goods column. ceEnterprice and cbFlag are not in the list.
    LimitToColumns("t_goods", {{edtCode, "F_Code"}, {edtName, "F_Name"}, {cbeType, "F_Type"}, {edtSpec, "F_Spec"},
                               {cbbUnit, "F_Unit"}, {edtBarCode, "F_BarCode"}, {cbbDepot, "F_Depot"}, {Mem, "F_Mem"}});

    auto* fields = new QGridLayout;
    // Logical column c puts the label in grid column 2c and the field in 2c+1. For example, col 1
    // uses grid columns 2 and 3, and the memo's span of 3 runs from grid column 1 through 3.
    auto put = [&](int row, int col, const QString& label, QWidget* w, int span = 1) {
        auto* l = new QLabel(label, this);
        l->setBuddy(w);
        fields->addWidget(l, row, col * 2);
        fields->addWidget(w, row, col * 2 + 1, 1, span);
    };
    put(0, 0, QStringLiteral("货品编码："), edtCode);
    put(0, 1, QStringLiteral("货品名称："), edtName);
    put(1, 0, QStringLiteral("货品类型："), cbeType);
    put(1, 1, QStringLiteral("商品规格："), edtSpec);
    put(2, 0, QStringLiteral("计量单位："), cbbUnit);
    put(2, 1, QStringLiteral("货品条码："), edtBarCode);
    put(3, 0, QStringLiteral("参考售价："), ceEnterprice);
    put(3, 1, QStringLiteral("默认仓库："), cbbDepot);
    put(4, 0, QStringLiteral("备注："), Mem, 3);
    fields->addWidget(cbFlag, 5, 1);
    // Only the field columns 1 and 3 stretch, so labels keep their width when the window is
    // resized.
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    formLayout()->addLayout(fields);

    DBGridEh1 = new DataGrid(context(), this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    GridColumn depot = Column(QStringLiteral("F_Depot"), QStringLiteral("仓    库"), 140);
    GridColumn amount = Column(QStringLiteral("F_Amount"), QStringLiteral("期初数量"), 100, right);
    // Only amount and price are made writable. The total keeps whatever Column gives it and is
    // filled by recomputeRow.
    amount.readOnly = false;
    amount.valueType = GridValueType::Quantity;
    amount.footerType = FooterType::Sum;
    GridColumn price = Column(QStringLiteral("F_Price"), QStringLiteral("成本单价"), 110, right);
    price.readOnly = false;
    price.valueType = GridValueType::Money;
    GridColumn total = Column(QStringLiteral("F_totalPrice"), QStringLiteral("金额"), 120, right);
    total.valueType = GridValueType::Money;
    DBGridEh1->setColumns({depot, amount, price, total});
    DBGridEh1->setEnterMovesToNextColumn(true);
    DBGridEh1->setMinimumHeight(150);
    auto* stock = new QGroupBox(QStringLiteral("期初库存"), this);
    auto* stockBox = new QVBoxLayout(stock);
    stockBox->addWidget(DBGridEh1);
    // Stretch 1 gives the stock group any extra height, so the field grid above stays compact.
    formLayout()->addWidget(stock, 1);
    // Every value change in the grid model reaches recomputeRow, which itself ignores fields other
    // than amount and price.
    connect(DBGridEh1->gridModel(), &GridModel::valueChanged, this, &TFrmGoodEdit::recomputeRow);

    connect(cbeTypeButton, &QAction::triggered, this, &TFrmGoodEdit::pickCategory);
    // Registers the unit combo with the base editor's code-box handling for the goodunit code
    // list, using the new-unit question text.
    watchCodeBox({cbbUnit, QStringLiteral("goodunit"), GoodsText::NewUnitQuestion, false, edtBarCode});

    // Display formats by field name.
    const AppState& s = context().state();
    DBGridEh1->setFieldFormat(QStringLiteral("_price"), s.PriceFormat);
    DBGridEh1->setFieldFormat(QStringLiteral("total"), s.TotalFormat);
    DBGridEh1->setFieldFormat(QStringLiteral("amount"), s.QtyFormat);

    // The depot list is filled once, at construction. clearFields and loadRecord only choose
    // within it.
    FillCodeCombo(context(), cbbDepot, QStringLiteral("depot"));
    resize(720, 520);
}

QWidget* TFrmGoodEdit::firstField() const
{
    return edtCode;
}

void TFrmGoodEdit::clearFields()
{
    for (QLineEdit* e : {edtCode, edtName, cbeType, edtSpec, edtBarCode})
        e->clear();
    cbbUnit->setEditText(QString());
    ceEnterprice->setValue(Money());
    Mem->clear();
    cbFlag->setChecked(false);
    // A depot the combo already shows is kept, so the previous choice carries over to the next new
    // goods. Only an empty box falls back to the first listed depot, and an empty list leaves it
    // blank.
    if (cbbDepot->currentText().isEmpty() && cbbDepot->count() > 0)
        cbbDepot->setCurrentIndex(0);
    // The stock grid is read under the placeholder, and m_loadedCode stays the placeholder until a
    // save replaces it with the returned code.
    m_loadedCode = kPlaceholderCode;
    loadOpeningStock(m_loadedCode);
}

void TFrmGoodEdit::loadRecord(qint64 id)
{
    GoodsCatalogue cat(context().db());
    bool ok = false;
    const GoodsRecord g = cat.load(id, &ok);
    // A failed load only shows the message. The fields are still filled from whatever record load
    // returned.
    if (!ok)
        context().showMess(DataDmText::OpenFailed, MessError);
    edtCode->setText(g.code);
    edtName->setText(g.name);
    cbeType->setText(g.type);
    edtSpec->setText(g.specs);
    cbbUnit->setEditText(g.unit);
    edtBarCode->setText(g.barCode);
    ceEnterprice->setValue(g.enterPrice);
    cbbDepot->setEditText(g.depot);
    // A goods without a default depot shows the first listed depot. Because collect reads
    // currentText, saving the form unchanged would store that depot.
    if (g.depot.isEmpty() && cbbDepot->count() > 0)
        cbbDepot->setCurrentIndex(0);
    Mem->setPlainText(g.mem);
    cbFlag->setChecked(g.flag);
    // The trimmed stored code is the key for reading opening stock. It is also passed to save as
    // the code the record had, even if edtCode is changed afterwards.
    m_loadedCode = g.code.trimmed();
    loadOpeningStock(m_loadedCode);
}

void TFrmGoodEdit::loadOpeningStock(const QString& code)
{
    GoodsCatalogue cat(context().db());
    bool ok = false;
    const QList<OpeningStockRow> rows = cat.openingStock(code, &ok);
    if (!ok)
        context().showMess(DataDmText::OpenFailed, MessError);
    QList<QVariantList> values;
    for (const OpeningStockRow& r : rows)
        values.append({r.depot, r.amount, QVariant::fromValue(r.price), QVariant::fromValue(r.total)});
    DBGridEh1->setRows(kStockFields, values);
    // Editing is switched on after every load, so new and existing goods alike can enter opening
    // stock.
    DBGridEh1->setEditable(true);
}

void TFrmGoodEdit::recomputeRow(int row, const QString& field)
{
    // Matching is case-insensitive. When the last line writes F_totalPrice, that change reaches
    // this slot again and returns here, so it does not loop.
    const QString f = field.toLower();
    if (f != QLatin1String("f_amount") && f != QLatin1String("f_price"))
        return;
    GridModel* m = DBGridEh1->gridModel();
    OpeningStockRow r;
    r.amount = m->value(row, QStringLiteral("F_Amount")).toDouble();
    r.price = Money::fromVariant(m->value(row, QStringLiteral("F_Price")));
    // recompute derives the total from the amount and price just read, so the grid shows the same
    // figure the row type computes.
    r.recompute();
    m->setValue(row, QStringLiteral("F_totalPrice"), QVariant::fromValue(r.total));
}

// Reads every grid row back in grid order, including rows with an empty depot or a zero amount.
// The total is taken as displayed, not recomputed.
QList<OpeningStockRow> TFrmGoodEdit::openingRows() const
{
    QList<OpeningStockRow> rows;
    GridModel* m = DBGridEh1->gridModel();
    for (int row = 0; row < m->rowCount(); ++row) {
        OpeningStockRow r;
        r.depot = m->value(row, QStringLiteral("F_Depot")).toString();
        r.amount = m->value(row, QStringLiteral("F_Amount")).toDouble();
        r.price = Money::fromVariant(m->value(row, QStringLiteral("F_Price")));
        r.total = Money::fromVariant(m->value(row, QStringLiteral("F_totalPrice")));
        rows.append(r);
    }
    return rows;
}

// Fields are copied as typed, without trimming. Any comparison with m_loadedCode is left to
// GoodsCatalogue::save.
GoodsRecord TFrmGoodEdit::collect() const
{
    GoodsRecord g;
    g.id = m_id;
    g.code = edtCode->text();
    g.name = edtName->text();
    g.type = cbeType->text();
    g.specs = edtSpec->text();
    g.unit = cbbUnit->currentText();
    g.barCode = edtBarCode->text();
    g.enterPrice = ceEnterprice->value();
    g.depot = cbbDepot->currentText();
    g.mem = Mem->toPlainText();
    g.flag = cbFlag->isChecked();
    return g;
}

QString TFrmGoodEdit::saveRecord()
{
    // A cell still being edited counts: taking the focus from its editor writes it.
    if (QWidget* f = focusWidget(); f && DBGridEh1->viewport()->isAncestorOf(f))
        f->clearFocus();
    GoodsCatalogue cat(context().db());
    // One call stores the record together with its opening stock. mode() == ModeEdit says whether
    // this is an edit, and m_loadedCode says which code the stock rows were read under.
    const GoodsSaveResult r = cat.save(collect(), mode() == ModeEdit, m_loadedCode, openingRows());
    if (!r.ok) {
        // r.failed marks an error. A not-ok result without it is shown as information only.
        context().showMess(r.message, r.failed ? MessError : MessInfo);
        // Focus moves to the field the catalogue names so it can be corrected. The empty return
        // signals that nothing was saved.
        if (r.focus == GoodsField::Code)
            edtCode->setFocus();
        else if (r.focus == GoodsField::Depot)
            cbbDepot->setFocus();
        return QString();
    }
    // The saved code and id become current, so a following save passes the stored code as the one
    // the stock was read under.
    m_loadedCode = r.code;
    m_id = r.id;
    return r.code;
}

// Opens the category tree in mode 2, a picking mode, with the current path preselected. SelectPath
// gives back the old text on cancel, so cancelling leaves the field unchanged.
void TFrmGoodEdit::pickCategory()
{
    TFrmTreeCodeMan picker(context(), this);
    picker.SetMode(2);
    cbeType->setText(picker.SelectPath(cbeType->text()));
}
