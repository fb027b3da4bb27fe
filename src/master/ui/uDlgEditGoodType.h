#pragma once

#include "WindowContext.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QToolButton;

// Asks for the category that the goods selected in the list are to be filed under.
class TDlgEditGoodType : public QDialog
{
    Q_OBJECT
public:
    TDlgEditGoodType(const WindowContext& context, QWidget* parent = nullptr);

    // The chosen category path on "确定", an empty text on "取消".
    QString AskCategory();

    QLineEdit* Edit1;          // read-only; set through the category picker
    QToolButton* SpeedButton1; // opens the category picker
    QPushButton* Button1;
    QPushButton* Button2;

private:
    WindowContext m_context;
};
