/*
 * Declares the about dialog, which keeps its own copy of the window context to read the name and
 * version when shown.
 */
#pragma once

#include "WindowContext.h"

#include <QDialog>

class QLabel;

// 关于我们: the program's name and version.
class TfrmAboutInfo : public QDialog
{
    Q_OBJECT
public:
    TfrmAboutInfo(const WindowContext& context, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;

private:
    WindowContext m_context;
    QLabel* Label1;
};
