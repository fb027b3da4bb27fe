/*
 * A small modal dialog with one line edit and 确定/取消 buttons, plus AskColumnValue, which runs it
 * and returns the typed text when accepted.
 */
#include "uDLGeditCurList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDLGeditCurList::TDLGeditCurList(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("DLGeditCurList"));
    setWindowTitle(QStringLiteral("批量修改当前列"));
    auto* label = new QLabel(QStringLiteral("请输入要填写的字段值："));
    edtCurValue = new QLineEdit;
    edtCurValue->setObjectName(QStringLiteral("edtCurValue"));
    auto* ok = new QPushButton(QStringLiteral("确定"));
    ok->setObjectName(QStringLiteral("Button1"));
    // 确定 is the default button, so Enter in the line edit accepts.
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"));
    cancel->setObjectName(QStringLiteral("Button2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edtCurValue);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The width is fixed at 300 and the height is taken from the layout's hint.
    resize(300, sizeHint().height());
}

QString AskColumnValue(QWidget* parent)
{
    TDLGeditCurList dlg(parent);
    // Accepting with an empty box and cancelling both return an empty string, so callers cannot
    // tell them apart.
    return dlg.exec() == QDialog::Accepted ? dlg.edtCurValue->text() : QString();
}
