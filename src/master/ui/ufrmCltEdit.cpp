/*
 * Builds the client record editor: a two-column grid of labelled fields, a memo and the 停用 check
 * box. The base editor calls clearFields or loadRecord to fill the form. saveRecord collects every
 * field into a ClientRecord, saves it through Clients and hands the result, with edtcode, to
 * finishSave. The tab order is chained explicitly to follow the grid's reading order.
 */
#include "ufrmCltEdit.h"

#include "DataDm.h"
#include "AppState.h"
#include "Messages.h"
#include "MoneyEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

TfrmCltEdit::TfrmCltEdit(const WindowContext& windowContext, TMasterListWindow* list, QWidget* parent)
    : TMasterEditor(windowContext, list, parent)
{
    setObjectName(QStringLiteral("frmCltEdit"));
    setCaptions(QStringLiteral("往来单位档案 - 新增"), QStringLiteral("往来单位档案 - 修改"));
    setContinueByDefault(true);

    auto line = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    edtcode = line("edtcode");
    edtName = line("edtName");
    cbbtype = new QComboBox(this);
    cbbtype->setObjectName(QStringLiteral("cbbtype"));
    cbbtype->setEditable(true);
    cbbtype->setInsertPolicy(QComboBox::NoInsert);
    edtLinkman = line("edtLinkman");
    edtphone = line("edtphone");
    edtAddress = line("edtAddress");
    edtPostcode = line("edtPostcode");
    edtFax = line("edtFax");
    edthandphone = line("edthandphone");
    ceBegPrice = new MoneyEdit(this);
    ceBegPrice->setObjectName(QStringLiteral("ceBegPrice"));
    // Both money fields use the total format, not the price format.
    ceBegPrice->setFormat(context().formats().total);
    ceCreditLimit = new MoneyEdit(this);
    ceCreditLimit->setObjectName(QStringLiteral("ceCreditLimit"));
    ceCreditLimit->setFormat(context().formats().total);
    ceCreditLimit->setToolTip(QStringLiteral("保存销售出库单使应收余额超过此额度时先询问；0 表示不限"));
    edtbank = line("edtbank");
    edtAccount = line("edtAccount");
    edtRateCode = line("edtRateCode");
    edthomePage = line("edthomePage");
    edtEmail = line("edtEmail");
    edtEnrol = line("edtEnrol");
    Mem = new QPlainTextEdit(this);
    Mem->setObjectName(QStringLiteral("Mem"));
    Mem->setTabChangesFocus(true);
    Mem->setFixedHeight(56);
    cbUseFlag = new QCheckBox(QStringLiteral("停用"), this);
    cbUseFlag->setObjectName(QStringLiteral("cbUseFlag"));
    // Ties each listed widget to a t_client column. The two money fields and the check box are not
    // in the list.
    LimitToColumns("t_client", {{edtcode, "F_Code"}, {edtName, "F_Name"}, {cbbtype, "F_Type"},
                                {edtLinkman, "F_LinkMan"}, {edtphone, "F_Phone"}, {edtAddress, "F_Address"},
                                {edtPostcode, "F_Postcode"}, {edtFax, "F_fax"}, {edthandphone, "F_handPhone"},
                                {edtbank, "F_bank"}, {edtAccount, "F_account"}, {edtRateCode, "F_ratecode"},
                                {edthomePage, "F_homepage"}, {edtEmail, "F_Email"}, {edtEnrol, "F_Enrol"},
                                {Mem, "F_Mem"}});

    auto* grid = new QGridLayout;
    // Row and column are shared with put, which advances them on each call.
    int row = 0, col = 0;
    QList<QWidget*> order; // Tab and Enter go as the eye reads: along each row, then down
    // Column 0 uses grid columns 0 and 1, and column 1 uses 2 and 3. After the second field of a
    // row, put wraps to the next row, and every widget is appended to order as it is placed.
    auto put = [&](const QString& label, QWidget* w) {
        order << w;
        auto* l = new QLabel(label, this);
        l->setBuddy(w);
        grid->addWidget(l, row, col * 2);
        grid->addWidget(w, row, col * 2 + 1);
        if (++col == 2) {
            col = 0;
            ++row;
        }
    };
    put(QStringLiteral("单位编号："), edtcode);
    put(QStringLiteral("单位类型："), cbbtype);
    put(QStringLiteral("单位姓名："), edtName);
    put(QStringLiteral("联 系 人："), edtLinkman);
    put(QStringLiteral("固定电话："), edtphone);
    put(QStringLiteral("手    机："), edthandphone);
    put(QStringLiteral("传    真："), edtFax);
    put(QStringLiteral("邮    编："), edtPostcode);
    put(QStringLiteral("通讯地址："), edtAddress);
    put(QStringLiteral("期初欠款："), ceBegPrice);
    put(QStringLiteral("信用额度："), ceCreditLimit);
    put(QStringLiteral("开户银行："), edtbank);
    put(QStringLiteral("银行帐号："), edtAccount);
    put(QStringLiteral("纳 税 号："), edtRateCode);
    put(QStringLiteral("公司法人："), edtEnrol);
    put(QStringLiteral("公司主页："), edthomePage);
    put(QStringLiteral("电子邮箱："), edtEmail);
    // Seventeen fields leave col at 1, with edtEmail alone on row 8. The bump puts the memo on row
    // 9 instead of beside it, and the check box on row 10.
    if (col != 0)
        ++row;
    auto* memLabel = new QLabel(QStringLiteral("备    注："), this);
    memLabel->setBuddy(Mem);
    grid->addWidget(memLabel, row, 0);
    grid->addWidget(Mem, row, 1, 1, 3);
    grid->addWidget(cbUseFlag, row + 1, 1);
    order << Mem << cbUseFlag;
    // The tab order is chained pair by pair through order. A field placed with put joins
    // automatically, but one placed any other way must be appended to order.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    formLayout()->addLayout(grid);

    // Registers the type combo with the base editor's code-box handling for the clttype code list,
    // using the new-type question text.
    watchCodeBox({cbbtype, QStringLiteral("clttype"), ClientText::NewTypeQuestion, true, nullptr});
    resize(640, 420);
}

void TfrmCltEdit::clearFields()
{
    for (QLineEdit* e : {edtcode, edtName, edtLinkman, edtphone, edtAddress, edtPostcode, edtFax, edthandphone,
                         edtbank, edtAccount, edtRateCode, edthomePage, edtEmail, edtEnrol})
        e->clear();
    // Unlike the goods editor, nothing is kept from the previous record; the type combo is emptied
    // too.
    cbbtype->setEditText(QString());
    ceBegPrice->setValue(Money());
    ceCreditLimit->setValue(Money());
    Mem->clear();
    cbUseFlag->setChecked(false);
}

void TfrmCltEdit::loadRecord(qint64 id)
{
    Clients store(context().db());
    bool ok = false;
    const ClientRecord c = store.load(id, &ok);
    // A failed load only shows the message, and the fields are still filled from the record
    // returned.
    if (!ok)
        context().showMess(DataDmText::OpenFailed, MessError);
    edtcode->setText(c.code);
    edtName->setText(c.name);
    cbbtype->setEditText(c.type);
    edtLinkman->setText(c.linkMan);
    edtAddress->setText(c.address);
    edtPostcode->setText(c.postcode);
    edthandphone->setText(c.handPhone);
    edtFax->setText(c.fax);
    edtphone->setText(c.phone);
    ceBegPrice->setValue(c.begPrice);
    ceCreditLimit->setValue(c.creditLimit);
    edtbank->setText(c.bank);
    edtAccount->setText(c.account);
    edtRateCode->setText(c.rateCode);
    edthomePage->setText(c.homepage);
    edtEmail->setText(c.email);
    edtEnrol->setText(c.enrol);
    Mem->setPlainText(c.mem);
    cbUseFlag->setChecked(c.useFlag);
}

ClientRecord TfrmCltEdit::collect() const
{
    ClientRecord c;
    // m_id comes from the base editor. Text is taken as typed, without trimming.
    c.id = m_id;
    c.code = edtcode->text();
    c.name = edtName->text();
    c.type = cbbtype->currentText();
    c.linkMan = edtLinkman->text();
    c.phone = edtphone->text();
    c.address = edtAddress->text();
    c.postcode = edtPostcode->text();
    c.fax = edtFax->text();
    c.handPhone = edthandphone->text();
    c.begPrice = ceBegPrice->value();
    c.creditLimit = ceCreditLimit->value();
    c.mem = Mem->toPlainText();
    c.useFlag = cbUseFlag->isChecked();
    c.bank = edtbank->text();
    c.account = edtAccount->text();
    c.rateCode = edtRateCode->text();
    c.homepage = edthomePage->text();
    c.email = edtEmail->text();
    c.enrol = edtEnrol->text();
    return c;
}

QString TfrmCltEdit::saveRecord()
{
    Clients store(context().db());
    // finishSave receives the store's result together with edtcode, and its return becomes this
    // editor's result.
    return finishSave(store.save(collect(), mode() == ModeEdit), edtcode);
}

QWidget* TfrmCltEdit::firstField() const
{
    return edtcode;
}
