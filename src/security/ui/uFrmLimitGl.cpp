/*
 * Edits one operator or one role in a dialog whose three tabs are built once and reused for both
 * kinds. EditOperator and EditRole call prepareOperator or prepareRole, which set m_kind,
 * m_existing and m_code, show only the tabs of that kind and fill the fields through
 * OperatorAdmin; exec then runs the dialog. BitBtn1Click reads the fields back into a record and
 * saves it. On success it keeps the trimmed code in m_savedCode and emits saved, then closes for
 * an existing row or clears the fields so that more new rows can be entered.
 */
#include "uFrmLimitGl.h"

#include "DataDm.h"
#include "FormKeys.h"
#include "MasterEditor.h"
#include "Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Item data role holding the permission code, while the item text shows its name; tickedCodes and
// the tick restore in prepareRole both read it.
constexpr int kCodeRole = Qt::UserRole + 1;
// Tint of a code field that cannot be edited.
const QString kReadOnlyStyle = QStringLiteral("QLineEdit { background: rgb(170,230,247); }");
} // namespace

// The window flags keep only the title and the close button.
TFrmLimitGl::TFrmLimitGl(const WindowContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_context(context)
{
    setObjectName(QStringLiteral("FrmLimitGl"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The page tabs look like buttons.
    PageControl1->setStyleSheet(QStringLiteral(
        "QTabBar::tab { padding: 4px 14px; margin-right: 4px; border: 1px solid #8FA6C4; border-radius: 3px;"
        " background: #E8EEF6; }"
        "QTabBar::tab:selected { background: #C9D8EC; font-weight: bold; }"
        "QTabWidget::pane { border: 1px solid #B8C7DA; top: 4px; }"));

    // 操作员
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    edtCode = new QLineEdit;
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtName = new QLineEdit;
    edtName->setObjectName(QStringLiteral("edtName"));
    edtPassWord = new QLineEdit;
    edtPassWord->setObjectName(QStringLiteral("edtPassWord"));
    edtPassWord->setEchoMode(QLineEdit::Password);
    cbbPart = new QComboBox;
    cbbPart->setObjectName(QStringLiteral("cbbPart"));
    Mem1 = new QPlainTextEdit;
    Mem1->setObjectName(QStringLiteral("Mem1"));
    Mem1->setFixedHeight(60);
    CheckBox2 = new QCheckBox(QStringLiteral("新  增"));
    CheckBox3 = new QCheckBox(QStringLiteral("修  改"));
    CheckBox4 = new QCheckBox(QStringLiteral("删  除"));
    CheckBox5 = new QCheckBox(QStringLiteral("审  核"));
    CheckBox6 = new QCheckBox(QStringLiteral("设  置"));
    auto* rights = new QHBoxLayout;
    // CheckBox1 is the disabled box made further down, so the five right boxes are named CheckBox2
    // to CheckBox6 in order.
    int n = 2;
    for (QCheckBox* c : {CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6}) {
        c->setObjectName(QStringLiteral("CheckBox%1").arg(n++));
        rights->addWidget(c);
    }
    rights->addStretch(1);
    auto* f1 = new QFormLayout(TabSheet1);
    f1->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    f1->addRow(QStringLiteral("用户编号："), edtCode);
    f1->addRow(QStringLiteral("用户名称："), edtName);
    f1->addRow(QStringLiteral("初始密码："), edtPassWord);
    f1->addRow(QStringLiteral("所属角色："), cbbPart);
    f1->addRow(QStringLiteral("详细描述："), Mem1);
    f1->addRow(QStringLiteral("单据权限："), rights);

    // 角色
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    edtPartCode = new QLineEdit;
    edtPartCode->setObjectName(QStringLiteral("edtPartCode"));
    edtPartName = new QLineEdit;
    edtPartName->setObjectName(QStringLiteral("edtPartName"));
    Mem2 = new QPlainTextEdit;
    Mem2->setObjectName(QStringLiteral("Mem2"));
    auto* f2 = new QFormLayout(TabSheet2);
    f2->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    f2->addRow(QStringLiteral("角色编号："), edtPartCode);
    f2->addRow(QStringLiteral("角色名称："), edtPartName);
    f2->addRow(QStringLiteral("详细描述："), Mem2);
    LimitToColumns("OperList", {{edtCode, "F_Code"}, {edtName, "F_Name"}, {Mem1, "F_Mem"}});
    LimitToColumns("PartList", {{edtPartCode, "F_Code"}, {edtPartName, "F_Name"}, {Mem2, "F_Mem"}});

    // 权限设置
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    // The ticks of the offered permissions; each item is checkable and carries its code under
    // kCodeRole.
    clbPartLimit = new QListWidget;
    clbPartLimit->setObjectName(QStringLiteral("clbPartLimit"));
    Button1 = new QPushButton(QStringLiteral("全选"));
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("清除"));
    Button2->setObjectName(QStringLiteral("Button2"));
    auto* g3 = new QGridLayout(TabSheet3);
    g3->addWidget(clbPartLimit, 0, 0, 3, 1);
    g3->addWidget(Button1, 0, 1);
    g3->addWidget(Button2, 1, 1);
    g3->setRowStretch(2, 1);

    PageControl1->addTab(TabSheet1, QStringLiteral(" 操 作 员 "));
    PageControl1->addTab(TabSheet2, QStringLiteral(" 角    色 "));
    PageControl1->addTab(TabSheet3, QStringLiteral(" 权限设置 "));

    // Shared by both kinds: prepareOperator and prepareRole set its text, and it is saved as the
    // operator's or the role's disabled flag.
    CheckBox1 = new QCheckBox;
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    auto* hint = new QLabel(OperText::EditorHint);
    hint->setObjectName(QStringLiteral("Label9"));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #1F3A68;"));
    BitBtn1 = new QPushButton(QStringLiteral("保存"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("退出"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // No button is default or auto-default, so Enter presses none of them by itself.
    for (QPushButton* b : {Button1, Button2, BitBtn1, BitBtn2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CheckBox1);
    bottom->addStretch(1);
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(hint);
    layout->addLayout(bottom);
    resize(460, 400);

    connect(Button1, &QPushButton::clicked, this, [this] { setAllTicks(true); });
    connect(Button2, &QPushButton::clicked, this, [this] { setAllTicks(false); });
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmLimitGl::BitBtn1Click);
    // 退出 rejects, so exec returns Rejected and EditOperator or EditRole return an empty code.
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    InstallEnterNavigation(this);
}

// Code fields of existing rows are locked, since the save finds the row by the code it was opened
// with (m_code).
void TFrmLimitGl::setCodeReadOnly(QLineEdit* edit, bool readOnly)
{
    edit->setReadOnly(readOnly);
    edit->setStyleSheet(readOnly ? kReadOnlyStyle : QString());
}

void TFrmLimitGl::prepareOperator(const QString& code, bool existing)
{
    // m_kind 1 is an operator and 2 a role; BitBtn1Click does nothing for any other value.
    m_kind = 1;
    m_existing = existing;
    m_code = code;
    setWindowTitle(QStringLiteral("用户权限"));
    CheckBox1->setText(QStringLiteral("用户禁用"));
    PageControl1->setTabVisible(0, true);
    PageControl1->setTabVisible(1, false);
    PageControl1->setTabVisible(2, false);
    PageControl1->setCurrentIndex(0);

    cbbPart->clear();
    QString error;
    // The role box is refilled on each call, so it holds the roles enabled now; a failed read
    // keeps what was read and shows why.
    cbbPart->addItems(OperatorAdmin::EnabledRoleNames(m_context.db(), &error));
    m_context.showFailure(error);
    // Cleared after the fill, so a new operator starts with no role selected and an empty
    // password.
    clearOperatorFields();
    // The stored password is never shown: an empty field keeps it.
    edtPassWord->setPlaceholderText(existing ? OperText::PasswordKeptHint : QString());
    edtPassWord->setToolTip(existing ? OperText::PasswordKeptHint : QString());
    if (existing) {
        OperatorRecord r;
        error.clear();
        // When the operator is not found, the fields stay empty while the code stays locked and
        // m_code still names it.
        const bool found = OperatorAdmin::LoadOperator(m_context.db(), code, &r, &error);
        m_context.showFailure(error);
        if (found) {
            edtCode->setText(r.code);
            edtName->setText(r.name);
            // A disabled role is not in the list but is still shown as the operator's role.
            if (!r.roleName.isEmpty() && cbbPart->findText(r.roleName) < 0)
                cbbPart->addItem(r.roleName);
            // Looked up after the add, so an operator with a disabled role still shows that role
            // selected.
            cbbPart->setCurrentIndex(cbbPart->findText(r.roleName));
            Mem1->setPlainText(r.mem);
            CheckBox1->setChecked(r.disabled);
            CheckBox2->setChecked(r.canNew);
            CheckBox3->setChecked(r.canEdit);
            CheckBox4->setChecked(r.canDelete);
            CheckBox5->setChecked(r.canCheck);
            CheckBox6->setChecked(r.canSet);
        }
    }
    setCodeReadOnly(edtCode, existing);
    (existing ? edtName : edtCode)->setFocus();
}

void TFrmLimitGl::prepareRole(const QString& code, bool existing)
{
    m_kind = 2;
    m_existing = existing;
    m_code = code;
    setWindowTitle(QStringLiteral("角色权限"));
    CheckBox1->setText(QStringLiteral("角色禁用"));
    PageControl1->setTabVisible(0, false);
    PageControl1->setTabVisible(1, true);
    PageControl1->setTabVisible(2, true);
    PageControl1->setCurrentIndex(1);

    // Rebuilt on each call with every box unticked. Ticks are then restored by code, so a role
    // code that is not offered has no item and is not saved back.
    clbPartLimit->clear();
    QString error;
    const QList<LimitItem> offered = OperatorAdmin::OfferedLimits(m_context.db(), &error);
    m_context.showFailure(error);
    for (const LimitItem& l : offered) {
        auto* item = new QListWidgetItem(l.name, clbPartLimit);
        item->setData(kCodeRole, l.code);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    clearRoleFields();
    if (existing) {
        RoleRecord r;
        QStringList codes;
        error.clear();
        const bool found = OperatorAdmin::LoadRole(m_context.db(), code, &r, &codes, &error);
        m_context.showFailure(error);
        if (found) {
            edtPartCode->setText(r.code);
            edtPartName->setText(r.name);
            Mem2->setPlainText(r.mem);
            CheckBox1->setChecked(r.disabled);
            // Matched by the stored code, not by the shown name.
            for (int i = 0; i < clbPartLimit->count(); ++i) {
                QListWidgetItem* item = clbPartLimit->item(i);
                if (codes.contains(item->data(kCodeRole).toString()))
                    item->setCheckState(Qt::Checked);
            }
        }
    }
    setCodeReadOnly(edtPartCode, existing);
    (existing ? edtPartName : edtPartCode)->setFocus();
}

// Returns the saved code only when the dialog ends accepted, which happens only after an existing
// row is saved. For new rows the dialog stays open, and callers learn of each save through
// saved().
QString TFrmLimitGl::EditOperator(const QString& code, bool existing)
{
    prepareOperator(code, existing);
    return exec() == QDialog::Accepted ? m_savedCode : QString();
}

QString TFrmLimitGl::EditRole(const QString& code, bool existing)
{
    prepareRole(code, existing);
    return exec() == QDialog::Accepted ? m_savedCode : QString();
}

void TFrmLimitGl::clearOperatorFields()
{
    for (QLineEdit* e : {edtCode, edtName, edtPassWord})
        e->clear();
    // -1 selects nothing, so currentText is empty until a role is chosen.
    cbbPart->setCurrentIndex(-1);
    Mem1->clear();
    for (QCheckBox* c : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6})
        c->setChecked(false);
}

void TFrmLimitGl::clearRoleFields()
{
    edtPartCode->clear();
    edtPartName->clear();
    Mem2->clear();
    CheckBox1->setChecked(false);
    // Also unticks every permission.
    setAllTicks(false);
}

void TFrmLimitGl::setAllTicks(bool on)
{
    for (int i = 0; i < clbPartLimit->count(); ++i)
        clbPartLimit->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

QStringList TFrmLimitGl::tickedCodes() const
{
    QStringList codes;
    for (int i = 0; i < clbPartLimit->count(); ++i)
        if (clbPartLimit->item(i)->checkState() == Qt::Checked)
            codes << clbPartLimit->item(i)->data(kCodeRole).toString();
    return codes;
}

// Names from AdminResult::field match the object names set in the constructor; an empty or unknown
// name leaves the focus where it is.
void TFrmLimitGl::focusField(const QString& name)
{
    if (name.isEmpty())
        return;
    if (auto* w = findChild<QWidget*>(name))
        w->setFocus();
}

// Builds the record of the visible kind from the fields and saves it, passing m_existing and the
// code the row was opened with.
void TFrmLimitGl::BitBtn1Click()
{
    AdminResult r;
    QString code;
    if (m_kind == 1) {
        OperatorRecord rec;
        // Fields are passed as typed; only the code kept for the caller is trimmed here.
        rec.code = edtCode->text();
        rec.name = edtName->text();
        rec.password = edtPassWord->text();
        rec.roleName = cbbPart->currentText();
        rec.mem = Mem1->toPlainText();
        rec.disabled = CheckBox1->isChecked();
        rec.canNew = CheckBox2->isChecked();
        rec.canEdit = CheckBox3->isChecked();
        rec.canDelete = CheckBox4->isChecked();
        rec.canCheck = CheckBox5->isChecked();
        rec.canSet = CheckBox6->isChecked();
        // For example, " 012 " is kept as "012" in m_savedCode.
        code = rec.code.trimmed();
        r = OperatorAdmin::SaveOperator(m_context.db(), rec, m_existing, m_code);
    } else if (m_kind == 2) {
        RoleRecord rec{edtPartCode->text(), edtPartName->text(), Mem2->toPlainText(), CheckBox1->isChecked()};
        code = rec.code.trimmed();
        r = OperatorAdmin::SaveRole(m_context.db(), rec, m_existing, m_code, tickedCodes());
    } else {
        return;
    }
    // Nothing was written: show the message if there is one and move the focus to the field it
    // names.
    if (!r.ok) {
        if (!r.message.isEmpty())
            m_context.showMess(r.message, r.kind);
        focusField(r.field);
        return;
    }
    // Set before accept so that EditOperator or EditRole can return it after exec.
    m_savedCode = code;
    Q_EMIT saved();
    if (m_existing) {
        accept();
        return;
    }
    // A new row: empty fields for the next one.
    if (m_kind == 1) {
        clearOperatorFields();
        edtCode->setFocus();
    } else {
        clearRoleFields();
        edtPartCode->setFocus();
    }
}
