#pragma once

#include <QMainWindow>

class QMdiArea;

// The main window: an MDI frame that owns every other window.
class TFrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFrmMain(QWidget* parent = nullptr);

    QMdiArea* mdiArea() const { return m_mdi; }

private:
    QMdiArea* m_mdi;
};

extern TFrmMain* FrmMain;
