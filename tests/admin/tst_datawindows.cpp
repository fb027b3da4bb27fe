// The backup and clearing windows, driven through their controls and the scripted messages.

#include "AppState.h"
#include "DataDm.h"
#include "IniFile.h"
#include "Messages.h"
#include "TestDb.h"
#include "WidgetMessages.h"
#include "WindowTests.h"
#include "uFrmDataBack.h"
#include "uFrmDataClear.h"

#include <QCheckBox>
#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using WindowTests::child;

// Qt Test fixture for the backup/restore and clearing windows; each test builds a window on a
// fresh TestContext whose queues (answers, inputs, paths) script the replies to its prompts and
// whose records hold every message shown.
class TestDataWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestDb::fresh(); }
    void init();
    // Deleting the context after each test drops any scripted replies a test did not consume, so
    // they cannot answer the next test's prompts.
    void cleanup() { delete m_ctx; m_ctx = nullptr; }

    void settingsAreStored();
    void backupAsksBeforeOverwriting();
    void restoreNeedsThePassword_data();
    void restoreNeedsThePassword();
    void restoreBringsBackTheBackup();
    void secretBoxHidesWhatIsTyped();
    void clearingAsksThenClearsTheTickedGroups();

private:
    // The t_goods row count is the probe for whether a restore or clear really changed data; init
    // leaves it at 2.
    qint64 goods() { return TestDb::scalar(Sql("select count(*) from t_goods")).toLongLong(); }

    TestContext* m_ctx = nullptr;
    QTemporaryDir m_dir;
    std::unique_ptr<IniFile> m_ini;
};

// Every test starts from the same state: reset data, an empty Config.ini in the temporary folder,
// backups pointed at that folder, and two goods rows.
void TestDataWindows::init()
{
    TestDb::resetData();
    m_ctx = new TestContext;
    const QString ini = QDir(m_dir.path()).filePath(QStringLiteral("Config.ini"));
    // Removing the file drops settings an earlier test wrote, such as RestorePass, so each row of
    // the password test sees only its own configuration.
    QFile::remove(ini);
    appState().ConfigIni = std::make_unique<IniFile>(ini);
    TestDb::exec(Sql("update sysInfo set F_BakPath = ?", {m_dir.path()}));
    TestDb::exec(Sql("insert into t_goods (F_Code, F_Name) values ('G1', '一'), ('G2', '二')"));
}

// The chosen folder does not exist yet, so saving asks whether to create it; the queued Yes
// answers that question, and the mode must then reach all three stores: AppState, the ini key
// config/ibak and sysInfo.F_BakPath.
void TestDataWindows::settingsAreStored()
{
    TFrmDataBack w(m_ctx->context());
    const QString folder = QDir(m_dir.path()).filePath(QStringLiteral("new/folder"));
    child<QLineEdit>(&w, "edtBackPath")->setText(folder);
    child<QRadioButton>(&w, "rbMode2")->setChecked(true);
    (*m_ctx)->answers.enqueue(AnswerYes); // create the folder
    child<QPushButton>(&w, "Button1")->click();
    QCOMPARE((*m_ctx)->lastText(), DataBackText::SettingsSaved);
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(appState().AutoBackupMode, 2);
    QCOMPARE(appState().ConfigIni->readInteger(QStringLiteral("config"), QStringLiteral("ibak"), 0), 2);
    QCOMPARE(TestDb::scalar(Sql("select F_BakPath from sysInfo")).toString(), folder);
}

// The backup file is named dp, today's date as yyyyMMdd, then .back, inside the configured folder.
void TestDataWindows::backupAsksBeforeOverwriting()
{
    TFrmDataBack w(m_ctx->context());
    const QString file = QDir(m_dir.path()).filePath(QStringLiteral("dp") + Today().toString(QStringLiteral("yyyyMMdd")) +
                                                     QStringLiteral(".back"));
    // Removing any earlier file makes the first click a plain backup with no overwrite question.
    QFile::remove(file);
    child<QPushButton>(&w, "BackData")->click();
    QCOMPARE((*m_ctx)->texts(), QStringList{DataBackText::BackedUp});
    QVERIFY(QFileInfo(file).size() > 0);
    (*m_ctx)->clear();
    (*m_ctx)->answers.enqueue(AnswerNo);
    // A second backup on the same day finds the file; answering No leaves the Overwrite question
    // as the only message.
    child<QPushButton>(&w, "BackData")->click();
    QCOMPARE((*m_ctx)->texts(), QStringList{DataBackText::Overwrite});
}

// Each row gives the RestorePass to configure (empty means none is written), the replies typed
// into the password box, and the messages expected; no typed reply means the box is cancelled.
void TestDataWindows::restoreNeedsThePassword_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QStringList>("typed"); // empty: the box is cancelled
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("cancelled") << QString() << QStringList{} << QStringList{};
    QTest::newRow("wrong") << QString() << QStringList{"123"} << QStringList{DataBackText::WrongPassword};
    // Once RestorePass is configured, 739264, which the default row accepts, is rejected.
    QTest::newRow("default-is-not-taken-when-configured")
        << QStringLiteral("s3cret") << QStringList{"739264"} << QStringList{DataBackText::WrongPassword};
    // Right password, then the file dialog is cancelled: nothing else happens.
    QTest::newRow("configured") << QStringLiteral("s3cret") << QStringList{"s3cret"} << QStringList{};
    QTest::newRow("default") << QString() << QStringList{"739264"} << QStringList{};
}

// No path is queued, so a correct password leads to a cancelled file dialog; in every row the
// prompt is asked exactly once, the button is re-enabled, the caption restored, and both goods
// rows remain.
void TestDataWindows::restoreNeedsThePassword()
{
    QFETCH(QString, configured);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, shown);
    if (!configured.isEmpty())
        appState().ConfigIni->writeString(QStringLiteral("config"), QStringLiteral("RestorePass"), configured);
    for (const QString& t : typed)
        (*m_ctx)->inputs.enqueue(t);
    // The ini and input queue are filled before the window is created and clicked.
    TFrmDataBack w(m_ctx->context());
    child<QPushButton>(&w, "RecoverData")->click();
    // Asked for in a box that does not show what is typed.
    QCOMPARE((*m_ctx)->secretPrompts, QStringList{QStringLiteral("请输入恢复密码")});
    QCOMPARE((*m_ctx)->texts(), shown);
    QVERIFY(child<QPushButton>(&w, "RecoverData")->isEnabled());
    QCOMPARE(w.windowTitle(), DataBackText::Caption);
    QCOMPARE(goods(), qint64(2));
}

// A real backup is taken, goods are emptied, and restoring it with the default password must bring
// both rows back.
void TestDataWindows::restoreBringsBackTheBackup()
{
    TFrmDataBack w(m_ctx->context());
    const QString file = QDir(m_dir.path()).filePath(QStringLiteral("dp") + Today().toString(QStringLiteral("yyyyMMdd")) +
                                                     QStringLiteral(".back"));
    QFile::remove(file);
    child<QPushButton>(&w, "BackData")->click();
    TestDb::exec(Sql("delete from t_goods"));
    (*m_ctx)->clear();
    (*m_ctx)->inputs.enqueue(QStringLiteral("739264"));
    (*m_ctx)->paths.enqueue(file);
    (*m_ctx)->answers.enqueue(AnswerYes); // lose the changes since
    (*m_ctx)->answers.enqueue(AnswerNo);  // do not restart
    child<QPushButton>(&w, "RecoverData")->click();
    QCOMPARE((*m_ctx)->texts(), (QStringList{DataBackText::LoseChanges, DataBackText::Restored}));
    QCOMPARE(goods(), qint64(2));

    // A file that is no backup: refused with the reason, data untouched.
    const QString junk = QDir(m_dir.path()).filePath(QStringLiteral("junk.back"));
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("no backup at all");
    f.close();
    // Leaving one row makes it visible that the failed restore did not touch the data.
    TestDb::exec(Sql("delete from t_goods where F_Code = 'G2'"));
    (*m_ctx)->clear();
    (*m_ctx)->inputs.enqueue(QStringLiteral("739264"));
    (*m_ctx)->paths.enqueue(junk);
    (*m_ctx)->answers.enqueue(AnswerYes);
    child<QPushButton>(&w, "RecoverData")->click();
    // Two messages: the LoseChanges question and the error.
    QCOMPARE((*m_ctx)->shown.size(), 2);
    // The error text is RestoreFailed, a newline, then the reason.
    QVERIFY((*m_ctx)->lastText().startsWith(DataBackText::RestoreFailed + QLatin1Char('\n')));
    QCOMPARE((*m_ctx)->shown.last().kind, int(MessError));
    QCOMPARE(goods(), qint64(1));
}

// Uses the real WidgetMessages; since its box is modal, a 10 ms timer polls top-level widgets for
// a visible QInputDialog, records its line edit's echo mode, types the value and accepts.
void TestDataWindows::secretBoxHidesWhatIsTyped()
{
    // The desktop's box for the restore password: what is typed shows as dots.
    WidgetMessages real;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dlg = qobject_cast<QInputDialog*>(w);
            if (!dlg || !dlg->isVisible())
                continue;
            if (auto* edit = dlg->findChild<QLineEdit*>())
                echo = edit->echoMode();
            dlg->setTextValue(QStringLiteral("739264"));
            dlg->accept();
            // Stopping keeps later ticks from acting on any other dialog.
            poll.stop();
        }
    });
    // The timer must run before inputSecret blocks, as only the modal loop's events let it fire.
    poll.start(10);
    QString typed;
    QVERIFY(real.inputSecret(QStringLiteral("密码提示"), QStringLiteral("请输入恢复密码"), &typed));
    QCOMPARE(typed, QStringLiteral("739264"));
    QCOMPARE(echo, QLineEdit::Password);
}

// The client row shows that groups left unticked survive the clear.
void TestDataWindows::clearingAsksThenClearsTheTickedGroups()
{
    TestDb::exec(Sql("insert into t_client (F_Code, F_Name) values ('C1', '客户')"));
    TFrmDataClear w(m_ctx->context());
    child<QPushButton>(&w, "btnAll")->click();
    // btnAll must tick all eight boxes, CheckBox1 to CheckBox8.
    for (int i = 1; i <= 8; ++i)
        QVERIFY(w.findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(i))->isChecked());
    child<QPushButton>(&w, "btnNone")->click();
    child<QCheckBox>(&w, "CheckBox7")->setChecked(true); // 货品资料
    (*m_ctx)->answers.enqueue(AnswerNo);
    // Answering No shows only the question and leaves goods untouched.
    child<QPushButton>(&w, "btnOk")->click();
    QCOMPARE((*m_ctx)->texts(), QStringList{DataClearText::Question});
    QCOMPARE(goods(), qint64(2));
    (*m_ctx)->clear();
    (*m_ctx)->answers.enqueue(AnswerYes);
    child<QPushButton>(&w, "btnOk")->click();
    // Answering Yes shows the question then Cleared; goods drop to 0 while t_client keeps its row.
    QCOMPARE((*m_ctx)->texts(), (QStringList{DataClearText::Question, DataClearText::Cleared}));
    QCOMPARE(goods(), qint64(0));
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_client")).toInt(), 1);
}

TARVO_GUI_TEST_MAIN(TestDataWindows)
#include "tst_datawindows.moc"
