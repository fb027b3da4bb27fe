// Start-up: from the process's start until the first login dialog is painted, against a trivial Qt
// dialog built in the same tree (the yardstick: what any Qt program pays to show a window).
//
//   bench_startup --prepare   writes Config.ini and a fresh SQLite database beside the executable
//   bench_startup             the program's own start sequence; exits when the login dialog paints
//   bench_startup --trivial   a dialog with one label; exits when it paints
//
// Time the whole process from outside, the two commands in turn (e.g. /usr/bin/time, or any
// harness that alternates them), under the display the program would use.

#include "DatabaseSetup.h"
#include "StartUp.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

namespace {

// Ends the process on the first paint of a dialog whose object name is given (empty: any dialog).
class ExitOnPaint : public QObject
{
public:
    explicit ExitOnPaint(const QString& name) : m_name(name) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && qobject_cast<QDialog*>(o)
            && (m_name.isEmpty() || o->objectName() == m_name)) {
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }

private:
    QString m_name;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvo"));
    QApplication::setOrganizationName(QStringLiteral("Tarvo"));
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--prepare"))) {
        const QDir dir(QCoreApplication::applicationDirPath());
        ConnectionSettings s;
        s.engine = Engine::Sqlite;
        s.database = QStringLiteral("bench_startup.db");
        QString error;
        if (!DatabaseSetup::install(s, dir.path(), true, &error)) {
            std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
            return 1;
        }
        QFile ini(dir.filePath(QStringLiteral("Config.ini")));
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || ini.write("[DBconn]\ndriver=sqlite\nDatabase=bench_startup.db\n") < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(ini.fileName()));
            return 1;
        }
        std::printf("prepared %s\n", qPrintable(dir.path()));
        return 0;
    }
    if (args.contains(QStringLiteral("--trivial"))) {
        ExitOnPaint exit((QString()));
        app.installEventFilter(&exit);
        QDialog d;
        auto* box = new QVBoxLayout(&d);
        box->addWidget(new QLabel(QStringLiteral("操作员登录"), &d));
        d.show();
        return app.exec();
    }
    ExitOnPaint exit(QStringLiteral("frmOperLogin"));
    app.installEventFilter(&exit);
    return RunTarvo(app);
}
