#include "StartUp.h"

#include "AppState.h"
#include "AppStyle.h"
#include "DataDm.h"
#include "Messages.h"
#include "WidgetMessages.h"
#include "WindowContext.h"
#include "uFrmMain.h"
#include "uFrmOperLogin.h"
#include "ufrmSplash.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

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

    // The session: the data module, the application state and the message service. Every window
    // below is given this context.
    TdmData data;
    const WindowContext context(data, appState(), widgetMessages);
    const TdmData::CreateResult r =
        data.DataModuleCreate(AppDir(), [splash](const QString& text) { splash->setStatus(text); });
    if (r == TdmData::ConfigError) {
        delete splash;
        return 0;
    }
    if (r == TdmData::ConnectFailed) {
        delete splash; // gone before the question is asked
        // A database of another version is there and must not be set up anew: the operator is told
        // what to run instead.
        const OpenFailure why = data.openFailure();
        if (why == OpenFailure::TooOld || why == OpenFailure::TooNew) {
            context.showMess(data.lastError(), MessWarning);
            return 0;
        }
        // The reason (file missing, not a database, damaged, server unreachable, login refused …)
        // in the details: the question alone cannot tell a missing database from a wrong password.
        if (context.showMess(DataDmText::ConnectQuestion, MessQuestion, data.lastError()) == AnswerYes) {
            const QString setup = setupProgram();
            if (!setup.isEmpty())
                QProcess::startDetached(setup, {}, AppDir());
        }
        return 0;
    }

    delete splash;

    // The first login, before the main window exists: cancelled or refused, the program ends. The
    // main window (its menus, toolbars and drawn icons) is built only after it, so the dialog comes
    // up as soon as the connection stands.
    if (!ShowLogin(context, OperatorLogin::FirstLogin, nullptr))
        return 0;

    TFrmMain main(context);
    FrmMain = &main;
    main.ApplyLogin(); // the operator's commands and name
    main.show();
    const int rc = app.exec();
    FrmMain = nullptr;
    setMessageService(nullptr);
    return rc;
}
