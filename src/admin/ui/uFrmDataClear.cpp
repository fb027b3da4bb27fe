/*
 * Dialog with one check box per DataClear group, split between a documents box and a master-data
 * box. After one confirming question it clears the ticked groups through DataClear::Clear. m_boxes
 * is kept in group order, so a box's index is its Group value. The select-all and select-none
 * buttons only change the boxes.
 */
#include "uFrmDataClear.h"

#include "DataClear.h"
#include "DataDm.h"
#include "FormKeys.h"
#include "Messages.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFrmDataClear::TFrmDataClear(const WindowContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_context(context)
{
    setObjectName(QStringLiteral("FrmDataClear"));
    setWindowTitle(QStringLiteral("数据清理"));

    auto* note = new QLabel(QStringLiteral("    清理掉不需要的数据，及测试数据，数据被清理将不能恢复，请做好备份"));
    note->setObjectName(QStringLiteral("lblNote"));
    note->setWordWrap(true);

    auto* documents = new QGroupBox(QStringLiteral("销售单据"));
    auto* master = new QGroupBox(QStringLiteral("基本资料"));
    auto* docLayout = new QGridLayout(documents);
    auto* masterLayout = new QGridLayout(master);
    for (int g = 0; g < DataClear::GroupCount; ++g) {
        auto* box = new QCheckBox(DataClear::Caption(DataClear::Group(g)));
        // Object names start at CheckBox1, one more than the group index.
        box->setObjectName(QStringLiteral("CheckBox%1").arg(g + 1));
        m_boxes << box;
        // The four document groups first, then the master data.
        QGridLayout* into = g < DataClear::Clients ? docLayout : masterLayout;
        // k is the position inside the box's own group box, two per row. For example, Goods (6)
        // becomes 6 - 4 = 2, which is row 1, column 0.
        const int k = g < DataClear::Clients ? g : g - DataClear::Clients;
        into->addWidget(box, k / 2, k % 2);
    }

    btnAll = new QPushButton(QStringLiteral("全选"));
    btnAll->setObjectName(QStringLiteral("btnAll"));
    btnNone = new QPushButton(QStringLiteral("不 选"));
    btnNone->setObjectName(QStringLiteral("btnNone"));
    btnOk = new QPushButton(QStringLiteral("确定"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnClose = new QPushButton(QStringLiteral("关闭"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnAll, btnNone, btnOk, btnClose}) {
        // Auto-default is off on every button, so none of them becomes the default button when it
        // takes focus.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(documents);
    layout->addWidget(master);
    layout->addLayout(buttons);

    connect(btnAll, &QPushButton::clicked, this, &TFrmDataClear::btnAllClick);
    connect(btnNone, &QPushButton::clicked, this, &TFrmDataClear::btnNoneClick);
    connect(btnOk, &QPushButton::clicked, this, &TFrmDataClear::btnOkClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    InstallEnterNavigation(this);
    resize(sizeHint().expandedTo(QSize(420, 0)));
}

void TFrmDataClear::btnAllClick()
{
    for (QCheckBox* b : m_boxes)
        b->setChecked(true);
}

void TFrmDataClear::btnNoneClick()
{
    for (QCheckBox* b : m_boxes)
        b->setChecked(false);
}

void TFrmDataClear::btnOkClick()
{
    // Any answer other than no goes on.
    if (m_context.showMess(DataClearText::Question, MessQuestion) == AnswerNo)
        return;
    QList<DataClear::Group> groups;
    // The index in m_boxes is cast straight to a Group, which depends on the boxes having been
    // added in group order.
    for (int g = 0; g < m_boxes.size(); ++g)
        if (m_boxes.at(g)->isChecked())
            groups << DataClear::Group(g);
    QString error;
    bool ok;
    {
        BusyScope busy;
        // With no box ticked the list is empty. Clear then commits an empty transaction, and the
        // success message still shows.
        ok = DataClear::Clear(m_context.db(), groups, &error);
    }
    if (ok)
        m_context.showMess(DataClearText::Cleared, MessInfo);
    else
        m_context.showMess(DataClearText::Failed + QLatin1Char('\n') + error, MessError);
}
