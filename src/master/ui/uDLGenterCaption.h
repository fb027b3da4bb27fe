#pragma once

#include "WindowContext.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// Asks for one name (a category's, when adding or renaming one).
class TDLGenterCaption : public QDialog
{
    Q_OBJECT
public:
    TDLGenterCaption(const WindowContext& context, QWidget* parent = nullptr);

    // Shows the dialog with this caption; the text of edtCurValue, untrimmed, when closed with
    // "确定", an empty text when cancelled. Preset edtCurValue before calling to offer a text.
    QString InputName(const QString& caption);

    QLineEdit* edtCurValue;
    QPushButton* Button1;
    QPushButton* Button2;

private:
    WindowContext m_context;

    void Button1Click();
};
