/*
 * Asks for a single name. InputName sets the title, positions the dialog, selects and focuses the
 * box, and runs it modally; Button1Click refuses a blank name before accepting.
 */
#include "uDLGenterCaption.h"

#include "CategoryTreeStore.h"
#include "Messages.h"
#include "WidgetMessages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDLGenterCaption::TDLGenterCaption(const WindowContext& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("DLGenterCaption"));
    auto* label = new QLabel(QStringLiteral("节点名称"), this);
    edtCurValue = new QLineEdit(this);
    edtCurValue->setObjectName(QStringLiteral("edtCurValue"));
    edtCurValue->setMinimumWidth(260);
    label->setBuddy(edtCurValue);
    Button1 = new QPushButton(QStringLiteral("确定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("取消"), this);
    Button2->setObjectName(QStringLiteral("Button2"));

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(edtCurValue, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* box = new QVBoxLayout(this);
    box->addLayout(row);
    box->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TDLGenterCaption::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TDLGenterCaption::Button1Click()
{
    // Whitespace alone counts as blank: "  " is refused with an info message and focus returns to
    // the box, so the dialog stays open.
    if (edtCurValue->text().trimmed().isEmpty()) {
        m_context.showMess(CategoryText::BlankName, MessInfo);
        edtCurValue->setFocus();
        return;
    }
    accept();
}

QString TDLGenterCaption::InputName(const QString& caption)
{
    setWindowTitle(caption);
    DispFormPos(this, 1);
    // The preset text is selected so that typing replaces it outright.
    edtCurValue->selectAll();
    edtCurValue->setFocus();
    // Cancelling or closing the window gives an empty string.
    return exec() == QDialog::Accepted ? edtCurValue->text() : QString();
}
