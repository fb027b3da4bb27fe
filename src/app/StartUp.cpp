#include "StartUp.h"

#include "AppState.h"
#include "AppStyle.h"
#include "DataDm.h"
#include "Messages.h"
#include "WidgetMessages.h"
#include "uFrmMain.h"
#include "uFrmOperLogin.h"
#include "ufrmSplash.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace {

// The set-up program beside the executable ("VAduvad" / "VAduvad.exe").
QString setupProgram()
{
    const QDir dir(AppDir());
    for (const QString& name : {QStringLiteral("VAduvad"), QStringLiteral("VAduvad.exe")}) {
        const QString p = dir.filePath(name);
        if (QFileInfo(p).isExecutable())
            return p;
    }
    return QString();
}

} // namespace

int RunTarvo(QApplication& app)
{
    ApplyAppStyle(app);
    WidgetMessages widgetMessages;
    setMessageService(&widgetMessages);

    auto* splash = new TfrmSplash;
    splash->show();
    splash->setStatus(QStringLiteral("系统正在启动，请稍候 ....."));
    // The program's title. Not the application display name: the desktop would append that to every
    // window caption ("… — Tarvo销售管理软件"), and the captions are exactly their own.
    splash->setWindowTitle(QStringLiteral("Tarvo销售管理软件"));

    TdmData data;
    const TdmData::CreateResult r =
        data.DataModuleCreate(AppDir(), [splash](const QString& text) { splash->setStatus(text); });
    if (r == TdmData::ConfigError) {
        delete splash;
        return 0;
    }
    if (r == TdmData::ConnectFailed) {
        delete splash; // gone before the question is asked
        if (ShowMess(DataDmText::ConnectQuestion, MessQuestion) == AnswerYes) {
            const QString setup = setupProgram();
            if (!setup.isEmpty())
                QProcess::startDetached(setup, {}, AppDir());
        }
        return 0;
    }

    splash->setStatus(QStringLiteral("连接成功，正在登录 ....."));
    TFrmMain main;
    FrmMain = &main;
    splash->setStatus(QStringLiteral("连接成功，正在登录 ..."));
    QThread::msleep(20);
    splash->setStatus(QStringLiteral("连接成功，正在登录 ....."));
    delete splash;

    // The first login, before the main window is ever shown: cancelled or refused, the program ends.
    if (!main.Login(OperatorLogin::FirstLogin)) {
        FrmMain = nullptr;
        return 0;
    }

    main.show();
    const int rc = app.exec();
    FrmMain = nullptr;
    setMessageService(nullptr);
    return rc;
}
