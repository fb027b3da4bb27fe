#pragma once

// Helpers of the widget tests: finding a window's parts, answering its modal dialogs, typing into
// it, and the document windows' starting state and stored documents. For executables that link
// the windows (GUI tests).

#include "AppState.h"
#include "Builders.h"
#include "DocumentStore.h"
#include "Messages.h"
#include "TestContext.h"
#include "TestDb.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <functional>
#include <memory>

namespace WindowTests {

// The child of this class and object name; a missing one ends the program (the test names a part
// the window does not have).
template <class T>
T* child(QObject* parent, const char* name)
{
    T* w = parent->findChild<T*>(QLatin1String(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

// Runs `act` on the modal dialog as soon as it is shown (the command that opens it blocks).
inline void onModal(std::function<void(QWidget*)> act)
{
    QTimer::singleShot(0, [act] {
        QWidget* w = QApplication::activeModalWidget();
        QVERIFY(w);
        act(w);
    });
}

// The current operator: "000" (every right) or another code with all document rights or none.
inline void setOperator(const QString& code, bool rights)
{
    AppState& s = appState();
    s.CurOperCode = code;
    s.CurOperName = code == QLatin1String("000") ? QStringLiteral("系统管理员") : QStringLiteral("张三");
    s.OperCanNew = s.OperCanEdit = s.OperCanDelete = s.OperCanCheck = s.OperCanSet = rights;
}

// The start of a document window test: empty tables, the clock fixed at 9:00 of `day`, the
// administrator logged in, and `messages` (its answers cleared) as the message service. Returns the
// service that was in place, for the test's clean-up.
inline MessageService* startWindowTest(QDate day, ScriptedMessages& messages)
{
    TestDb::resetData();
    setFixedNow(QDateTime(day, QTime(9, 0)));
    setOperator(QStringLiteral("000"), true);
    messages.clear();
    messages.answers.clear();
    return setMessageService(&messages);
}

// Runs `act` on the modal dialog of class D once it is up and active (the command that opens it
// blocks).
template <class D>
void whenModal(std::function<void(D*)> act)
{
    auto* poll = new QTimer;
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act, waited] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!d || (!d->isActiveWindow() && ++*waited < 50))
            return;
        poll->stop();
        poll->deleteLater();
        act(d);
    });
    poll->start(20);
}

// Shows a window and waits until it is the active one, so keys typed reach its focus widget.
inline bool showActive(QWidget* w)
{
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// Where a key typed now goes: the focus widget; while no window is active (a modal dialog just
// closed and nothing activated its owner again, as without a window manager), the platform hands
// keys to the focus widget of the window they are typed into: `window`'s.
inline QWidget* keyTarget(QWidget* window = nullptr)
{
    if (QWidget* w = QApplication::focusWidget())
        return w;
    if (window)
        return window->focusWidget() ? window->focusWidget() : window;
    return QApplication::activeWindow();
}

// Keys as the operator types them.
inline void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, QWidget* window = nullptr)
{
    QTest::keyClick(keyTarget(window), key, mods);
}

inline void type(const QString& text, QWidget* window = nullptr)
{
    for (QChar c : text)
        QTest::keyClick(keyTarget(window), c.toLatin1());
}

// The objectName of the focus widget, or of the control it is a part of (the line edit of a date
// box or an editable drop-down).
inline QString focusName()
{
    QWidget* w = QApplication::focusWidget();
    while (w && (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))))
        w = w->parentWidget();
    return w ? w->objectName() : QString();
}

// A goods line (price in whole units) and a receipt line.
inline DocumentLine goodsLine(const QString& goods, double amount, qint64 price, double rate = 1,
                              const QString& jhCode = QString())
{
    DocumentLine l;
    l.goodCode = goods;
    l.goodName = goods + QStringLiteral("名");
    l.unit = QStringLiteral("个");
    l.amount = amount;
    l.price = Money::fromUnits(price * 10000);
    l.rate = rate;
    l.total = LineAmount(amount, l.price, rate);
    l.jhCode = jhCode;
    return l;
}

inline DocumentLine receiptLine(const QString& saleCode, qint64 amount)
{
    DocumentLine l;
    l.cgdCode = saleCode;
    l.total = Money::fromUnits(amount * 10000);
    return l;
}

// A sales out of the client under each code these receipt lines name that no document has yet (a
// header with the amount of the line, no lines): what a receipt line must name to be saved.
inline void salesOutsNamedBy(const QString& client, const QList<DocumentLine>& lines)
{
    for (const DocumentLine& l : lines)
        if (!l.cgdCode.trimmed().isEmpty() &&
            TestDb::scalar(Sql("select count(*) from depotM where F_Code = ?", {l.cgdCode.trimmed()})).toInt() == 0)
            Build::DocHeader(DocKind::SalesOut, l.cgdCode.trimmed())
                .operFlag(1)
                .client(client.trimmed())
                .made(Today())
                .dated(Today())
                .total(l.total)
                .insert();
}

// Stores a document of the kind made today (the fixed clock's day) for the client, with what the
// kind requires (a receipt: the sales outs its lines name, salesOutsNamedBy); returns its code.
// Fails the test when the store refuses it.
inline QString storeDocument(DocKind kind, const QString& client, const QList<DocumentLine>& lines, bool checked = false,
                             const std::function<void(DocumentHeader&)>& more = {})
{
    DocumentStore store(TestDb::db(), documentKind(kind));
    Document d;
    d.header.client = client;
    d.header.depot = QStringLiteral("销售一部");
    d.header.account = QStringLiteral("工行");
    d.header.empName = QStringLiteral("王五");
    d.lines = lines;
    if (more)
        more(d.header);
    Build::ClientOf(d.header.client); // a document's client is in the client list
    if (kind == DocKind::Receipt)
        salesOutsNamedBy(d.header.client, lines);
    const DocResult r = store.save(d, Build::Administrator());
    if (!r.ok) {
        QTest::qFail(qPrintable(QStringLiteral("save refused: %1 %2").arg(r.message, r.detail)), __FILE__, __LINE__);
        return QString();
    }
    if (checked && !store.check(r.code, Build::Administrator()).ok)
        QTest::qFail("check refused", __FILE__, __LINE__);
    return r.code;
}

} // namespace WindowTests
