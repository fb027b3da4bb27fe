/*
 * Implements the column dialog and ChooseColumns, which opens it over a grid's window, loads the
 * grid's columns and, on acceptance, applies each tick to the column at the same position. The
 * ticks are only meaningful after load, one per loaded column.
 */
#include "uFrmDispFieldXZ.h"

#include "DataGrid.h"
#include "WidgetMessages.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFrmDispFieldXZ::TFrmDispFieldXZ(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FrmDispFieldXZ"));
    setWindowTitle(QStringLiteral("字段列表"));
    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject); // Esc rejects too

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(CheckListBox1, 1);
    layout->addLayout(buttons);
    resize(300, 360);
}

void TFrmDispFieldXZ::load(const GridColumns& columns)
{
    CheckListBox1->clear();
    for (const GridColumn& c : columns) {
        // A column without a caption is listed by its field name.
        auto* item = new QListWidgetItem(c.caption.isEmpty() ? c.fieldName : c.caption, CheckListBox1);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(c.visible ? Qt::Checked : Qt::Unchecked);
    }
    // An empty grid leaves the list with no current line.
    if (CheckListBox1->count() > 0)
        CheckListBox1->setCurrentRow(0);
}

QList<bool> TFrmDispFieldXZ::ticks() const
{
    QList<bool> t;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        t << (CheckListBox1->item(i)->checkState() == Qt::Checked);
    return t;
}

bool ChooseColumns(DataGrid* grid)
{
    if (!grid)
        return false;
    TFrmDispFieldXZ dlg(grid->window());
    // The constructor's resize marks the dialog as sized, so it is centred at 300 × 360 without a
    // layout pass.
    DispFormPos(&dlg, 1);
    dlg.load(grid->columns());
    // Cancel and Esc return false before any column changes.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    const QList<bool> ticks = dlg.ticks();
    // Lines follow the order seen; a line's column is the one at that position.
    for (int position = 0; position < ticks.size(); ++position)
        grid->setColumnVisible(grid->columnAtPosition(position), ticks.at(position));
    return true;
}
