/*
 * Builds a small modal dialog that asks for one category path. It has a read-only box that only
 * the tree picker fills, plus OK and Cancel buttons. The "…" button opens the picker in mode 2,
 * seeded with the box's current text, and the path it returns replaces that text. AskCategory
 * places the dialog, runs it modally and returns the box's text only when the dialog is accepted.
 */
#include "uDlgEditGoodType.h"

#include "WidgetMessages.h"
#include "uFrmTreeCodeMan.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TDlgEditGoodType::TDlgEditGoodType(const WindowContext& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("DlgEditGoodType"));
    setWindowTitle(QStringLiteral("批量修改货品类型"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit1->setMinimumWidth(280);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("…"));
    Button1 = new QPushButton(QStringLiteral("确定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("取消"), this);
    Button2->setObjectName(QStringLiteral("Button2"));

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("商品类型："), this));
    row->addWidget(Edit1, 1);
    row->addWidget(SpeedButton1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* box = new QVBoxLayout(this);
    box->addLayout(row);
    box->addLayout(buttons);

    connect(SpeedButton1, &QToolButton::clicked, this, [this] {
        TFrmTreeCodeMan picker(m_context, this);
        picker.SetMode(2);
        // Whatever SelectPath returns is written back as is, so the box shows exactly the picker's
        // answer.
        Edit1->setText(picker.SelectPath(Edit1->text()));
    });
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

QString TDlgEditGoodType::AskCategory()
{
    DispFormPos(this, 1);
    // Cancel yields an empty string, and so does OK with nothing picked, so callers cannot tell
    // the two apart.
    return exec() == QDialog::Accepted ? Edit1->text() : QString();
}
