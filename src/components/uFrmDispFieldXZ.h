#pragma once

#include "GridColumn.h"

#include <QDialog>

class QListWidget;
class QPushButton;

// The column dialog "字段列表": one line per grid column, in the order seen, ticked when the column is
// shown. "确定" accepts, "取消" and Esc leave everything as it was. It has no title-bar buttons.
class TFrmDispFieldXZ : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmDispFieldXZ(QWidget* parent = nullptr);

    // Fills the list from the columns (captions, ticks from visibility).
    void load(const GridColumns& columns);
    // The ticks, one per line, in the order loaded.
    QList<bool> ticks() const;

private:
    QListWidget* CheckListBox1;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};
