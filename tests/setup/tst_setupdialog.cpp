// The set-up dialog during a run: Esc asks before cancelling, and a cancelled run leaves no
// database behind.

#include "DatabaseSetup.h"
#include "Messages.h"
#include "TestDb.h"
#include "uDlgSetup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

// Drives the set-up dialog through a real run and checks how it handles Escape. The one test
// points the dialog at a fresh target, either a uniquely named PostgreSQL database or an SQLite
// file in a temporary directory. It starts a large demo run and waits until the status label shows
// the demo-writing text. Scripted answers then decide each question that Escape raises: a queued
// no keeps the run going, and a queued yes cancels it. Afterwards the target must not exist, and
// for SQLite the directory must hold no files.
class TestSetupDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void escAsksAndCancelRemovesWhatWasBegun();
};

void TestSetupDialog::escAsksAndCancelRemovesWhatWasBegun()
{
    // Holds the answers for the message boxes the dialog shows and records each box shown, so each
    // answer is enqueued before the Escape that raises its box.
    ScopedScriptedMessages messages;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ConnectionSettings target;
    if (TestDb::engine() == Engine::Postgres) {
        TestDb::fresh(); // reads the server of the test run
        target = TestDb::settings();
        // Twelve hex digits of a UUID make a name no other run uses, so the database cannot
        // already exist before the run.
        target.database = QStringLiteral("tarvo_dlg_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    } else {
        target.engine = Engine::Sqlite;
        target.database = dir.filePath(QStringLiteral("dlg.db"));
    }

    TDlgSetup dlg;
    // Index 1 of the driver box selects PostgreSQL and 0 selects SQLite; the server and login
    // fields below are filled only for PostgreSQL.
    dlg.findChild<QComboBox*>(QStringLiteral("cbbDriver"))->setCurrentIndex(target.engine == Engine::Postgres ? 1 : 0);
    dlg.findChild<QLineEdit*>(QStringLiteral("edtDatabase"))->setText(target.database);
    if (target.engine == Engine::Postgres) {
        dlg.findChild<QLineEdit*>(QStringLiteral("edtServer"))->setText(target.pgHost());
        dlg.findChild<QSpinBox*>(QStringLiteral("edtPort"))->setValue(target.pgPort());
        dlg.findChild<QLineEdit*>(QStringLiteral("edtUser"))->setText(target.user);
        dlg.findChild<QLineEdit*>(QStringLiteral("edtPassword"))->setText(target.password);
    }
    // 200000 demo documents keep the run busy long enough for both Escape presses to land while it
    // is still writing.
    dlg.findChild<QSpinBox*>(QStringLiteral("edtDemo"))->setValue(200000);
    dlg.findChild<QCheckBox*>(QStringLiteral("cbWriteConfig"))->setChecked(false);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("btnStart")), Qt::LeftButton);
    QVERIFY(dlg.isRunning());
    auto* status = dlg.findChild<QLabel*>(QStringLiteral("lblStatus"));
    // Waits up to 60 seconds for the demo-phase status text, so the Escape presses hit the run
    // while it writes demo documents.
    QTRY_VERIFY_WITH_TIMEOUT(status->text().contains(QStringLiteral("正在生成演示单据")), 60000);

    // Esc asks; "no" lets the run go on.
    messages->answers.enqueue(AnswerNo);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QCOMPARE(messages->shown.size(), 1);
    QCOMPARE(messages->shown.last().kind, int(MessQuestion));
    QVERIFY(dlg.isVisible());
    QVERIFY(dlg.isRunning());

    // "yes" cancels: the run stops and removes what it began; the dialog stays open.
    messages->answers.enqueue(AnswerYes);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    // Cancellation finishes asynchronously, so the check polls for up to 60 seconds before the
    // target is inspected.
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isRunning(), 60000);
    QVERIFY(dlg.isVisible());
    QVERIFY2(messages->lastText().contains(QStringLiteral("取消")), qPrintable(messages->lastText()));
    bool exists = true;
    QString error;
    // The return value only says whether the check itself worked; the answer comes through exists,
    // which starts true so that only a real answer of no passes.
    QVERIFY2(DatabaseSetup::databaseExists(target, dir.path(), &exists, &error), qPrintable(error));
    QVERIFY(!exists);
    // For SQLite no file of any name may remain, which also rules out temporary set-up files left
    // under other names.
    if (target.engine == Engine::Sqlite)
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

TARVO_GUI_TEST_MAIN(TestSetupDialog)
#include "tst_setupdialog.moc"
