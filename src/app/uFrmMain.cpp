#include "uFrmMain.h"

#include "AppState.h"
#include "WidgetMessages.h"

#include <QMdiArea>

TFrmMain* FrmMain = nullptr;

TFrmMain::TFrmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmMain"));
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(m_mdi);
    setWindowTitle(appState().AppName + appState().AppVersion);
    DispFormPos(this, 2);
}
