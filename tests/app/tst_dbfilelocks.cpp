// The SQLite database stays safe while a file dialog lists its folder: the dialog must not open the
// database file through a second descriptor (closing that descriptor drops the process's POSIX
// locks, and the next program to open the database deletes the WAL under us).

#include "ConnectionSettings.h"
#include "Database.h"
#include "DatabaseSetup.h"
#include "IniFile.h"
#include "WidgetMessages.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestDbFileLocks : public QObject
{
    Q_OBJECT
private slots:
    void rowsSavedAfterAFileDialogReachOtherProcesses();

private:
    // Another workstation's program on the same file: opens the database, counts, closes it.
    int employeesSeenByAnotherProcess(const QString& iniPath);
    bool insertEmployee(Database& db, const QString& code);
};

int TestDbFileLocks::employeesSeenByAnotherProcess(const QString& iniPath)
{
    QProcess p;
    p.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/tarvo-cli"));
    p.setArguments({QStringLiteral("--config"), iniPath, QStringLiteral("info")});
    p.start();
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return -1;
    }
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    for (const QString& line : lines)
        if (line.startsWith(QLatin1String("t_employee\t")))
            return line.section(u'\t', 1).toInt();
    return -1;
}

bool TestDbFileLocks::insertEmployee(Database& db, const QString& code)
{
    return db.exec(Sql(QStringLiteral("INSERT INTO t_employee (F_Code, F_Name) VALUES (?, ?)"), {code, QStringLiteral("员工") + code}));
}

void TestDbFileLocks::rowsSavedAfterAFileDialogReachOtherProcesses()
{
    QTemporaryDir dir;
    ConnectionSettings s;
    s.engine = Engine::Sqlite;
    s.database = dir.filePath(QStringLiteral("xsDepot.db"));
    QString error;
    QVERIFY2(DatabaseSetup::install(s, dir.path(), false, &error), qPrintable(error));
    const QString iniPath = dir.filePath(QStringLiteral("Config.ini"));
    IniFile ini(iniPath);
    QVERIFY(ini.load());
    QVERIFY(s.writeToIni(ini));

    Database db(s, dir.path(), QStringLiteral("locks"));
    QVERIFY2(db.open(), qPrintable(db.lastError()));
    QVERIFY(insertEmployee(db, QStringLiteral("001")));
    const int before = employeesSeenByAnotherProcess(iniPath);
    QVERIFY(before >= 1);

    // The dialog lists the folder with its icons and types, as the photo's 载入 does.
    std::unique_ptr<QFileDialog> dlg(WidgetMessages::newFileDialog(nullptr, QStringLiteral("选择文件"), dir.path(), QString()));
    auto* model = dlg->findChild<QFileSystemModel*>();
    QVERIFY(model);
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    dlg->show();
    QVERIFY(loaded.wait(10000) || loaded.count() > 0);
    for (int i = 0; i < model->rowCount(model->index(dir.path())); ++i) {
        const QModelIndex idx = model->index(i, 0, model->index(dir.path()));
        model->data(idx, Qt::DecorationRole);
        model->data(model->index(i, 2, model->index(dir.path())), Qt::DisplayRole); // the type column
    }
    QTest::qWait(500); // the icon and type look-ups run on the model's own thread
    dlg->hide();

    // Another process opens and closes the database; had our locks gone, it would take itself for
    // the last user, checkpoint and delete the WAL we keep writing to.
    QCOMPARE(employeesSeenByAnotherProcess(iniPath), before);
    QVERIFY(insertEmployee(db, QStringLiteral("002")));
    QCOMPARE(employeesSeenByAnotherProcess(iniPath), before + 1);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestDbFileLocks tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_dbfilelocks.moc"
