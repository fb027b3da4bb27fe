// The desktop's message service: a file no program opens is reported even when the desktop's
// opener fails only after it started; the keys go back into the window after a box, even when the
// widget that had the focus did not outlive the box.

#include "WidgetMessages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>

namespace {

// A program named like the desktop's opener, ending with `status`, first on the PATH while alive.
class FakeOpener
{
public:
    explicit FakeOpener(int status)
    {
        const QString path = QDir(m_dir.path()).filePath(QStringLiteral("xdg-open"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArrayLiteral("#!/bin/sh\nexit ") + QByteArray::number(status) + '\n');
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
    }
    ~FakeOpener() { qputenv("PATH", m_path); }

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

// Once the next message box is up: runs `meanwhile`, then presses Enter in it.
void closeNextBox(std::function<void()> meanwhile)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, meanwhile] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll->stop();
        poll->deleteLater();
        meanwhile();
        QTest::keyClick(box, Qt::Key_Return);
    });
    poll->start(20);
}

} // namespace

class TestWidgetMessages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void openerFailingLaterIsReported_data();
    void openerFailingLaterIsReported();
    void focusComesBackAfterABox();
};

void TestWidgetMessages::openerFailingLaterIsReported_data()
{
    QTest::addColumn<int>("status"); // the opener's
    QTest::addColumn<bool>("reported");
    QTest::newRow("no-program-for-the-type") << 3 << true;
    QTest::newRow("program-failed") << 4 << true;
    QTest::newRow("opened") << 0 << false;
}

void TestWidgetMessages::openerFailingLaterIsReported()
{
#if !defined(Q_OS_UNIX) || defined(Q_OS_MACOS)
    QSKIP("the desktop's opener is a program of the free desktops");
#endif
    QFETCH(int, status);
    QFETCH(bool, reported);
    FakeOpener opener(status);
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("book.xlsx"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    WidgetMessages messages;
    bool told = false;
    QVERIFY(messages.openDocument(file, [&told] { told = true; }));
    if (reported) {
        QTRY_VERIFY(told);
    } else {
        QTest::qWait(300);
        QVERIFY(!told);
    }
    // A file that is not there is refused at once.
    QVERIFY(!messages.openDocument(QDir(dir.path()).filePath(QStringLiteral("none.xlsx")), [] {}));
}

void TestWidgetMessages::focusComesBackAfterABox()
{
    // The box is shown while a cell's editor has the focus, and the editor is gone when the box
    // closes (as a grid closes it when the cursor moves): the keys must reach the window again.
    QWidget window;
    auto* box = new QVBoxLayout(&window);
    auto* form = new QWidget(&window);
    form->setFocusPolicy(Qt::StrongFocus);
    auto* inner = new QVBoxLayout(form);
    QPointer<QLineEdit> editor = new QLineEdit(form);
    inner->addWidget(editor);
    box->addWidget(form);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    editor->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor.data()));

    closeNextBox([&editor] { delete editor.data(); });
    WidgetMessages().showMess(QStringLiteral("商品\"6999\"不存在，请检查输入？"), MessWarning);
    QVERIFY(!editor);
    QTRY_COMPARE(QApplication::focusWidget(), form);
}

QTEST_MAIN(TestWidgetMessages)
#include "tst_widgetmessages.moc"
