// The base of the MDI windows: commands from a table with their keys, states and rights; Escape;
// the close check; the registry of open windows and the context they are given.

#include "AppState.h"
#include "ChildWindow.h"
#include "DataDm.h"
#include "Messages.h"
#include "ShowChildForm.h"
#include "WindowContext.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Each state is used as a bit position in the tool table's state masks (1u << Browsing is 1, 1u <<
// Editing is 2); setState then enables the commands whose mask holds that bit.
enum State { Browsing, Editing };

// A minimal window for the tests: every command appends its own name to ran, so a test sees which
// commands a key or a call reached, and canClose answers from unsaved while counting its calls in
// asked.
class Thing : public ChildWindow
{
public:
    Thing()
    {
        setObjectName(QStringLiteral("frmThing"));
        // Each entry gives object name, caption, icon name, shortcut, the right the command needs
        // (empty means none, as rightsHideCommands shows for tbNew) and the mask of states in
        // which it is enabled; the separator appears as an action of its own.
        buildToolBar({
            {"tbNew", QStringLiteral("新增"), "new", QKeySequence(Qt::CTRL | Qt::Key_A), {}, 1u << Browsing},
            {"tbDel", QStringLiteral("删除"), "delete", QKeySequence(Qt::Key_Delete), QStringLiteral("205"),
             1u << Browsing},
            ToolSeparator(),
            {"tbSave", QStringLiteral("保存"), "save", QKeySequence(Qt::CTRL | Qt::Key_S), {}, 1u << Editing},
        });
        // The name is captured by value as a pointer to a string literal, which lives as long as
        // the program, so the handler can still use it after the loop.
        for (const char* name : {"tbNew", "tbDel", "tbSave"})
            onCommand(QLatin1String(name), [this, name] { ran << QLatin1String(name); });
        edit = new QLineEdit(this);
        grid = new QTableWidget(2, 2, this);
        auto* box = new QVBoxLayout(this);
        box->addWidget(toolBar());
        box->addWidget(edit);
        box->addWidget(grid);
        // Two panel widths; statusPanel(1), the last of them, is where the tests find the brand
        // text.
        box->addWidget(addStatusBar({80, 120}, 0));
    }
    QStringList ran;
    bool unsaved = false;
    int asked = 0;
    QLineEdit* edit;
    QTableWidget* grid;

protected:
    // Returning false stops closeWindow and the window stays in its MDI area;
    // closeAsksTheWindowFirst expects exactly one call for one refused close.
    bool canClose() override
    {
        ++asked;
        return !unsaved;
    }
};

// A window made with the context it is handed.
class Framed : public ChildWindow
{
public:
    // Handing the context to the base is what windowsAreGivenTheShellsContext checks: the status
    // panel then shows that context's brand text, not the running program's.
    explicit Framed(const WindowContext& context) : ChildWindow(context)
    {
        setObjectName(QStringLiteral("frmFramed"));
        auto* box = new QVBoxLayout(this);
        box->addWidget(addStatusBar({80, 120}, 0));
    }
};

// Adds one command with only name, caption, icon and Escape as its key, so Escape runs tbExit
// instead of closing the window.
class WithExit : public Thing
{
public:
    WithExit()
    {
        insertCommand({"tbExit", QStringLiteral("退出"), "exit", QKeySequence(Qt::Key_Escape)});
        onCommand(QStringLiteral("tbExit"), [this] { ran << QStringLiteral("tbExit"); });
    }
};

} // namespace

class TestChildWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void toolbarFollowsTheTable();
    void keysRunEnabledCommandsOnly();
    void textKeysStayWithTheTextBox();
    void rightsHideCommands();
    void escapeClosesUnlessACommandTakesIt();
    void closeAsksTheWindowFirst();
    void registryFindsTheOpenWindow();
    void windowsAreGivenTheShellsContext();
};

void TestChildWindow::toolbarFollowsTheTable()
{
    Thing w;
    QStringList names;
    for (QAction* a : w.toolBar()->actions())
        names << (a->isSeparator() ? QStringLiteral("-") : w.toolBar()->widgetForAction(a)->objectName());
    // Names are read from the toolbar's widgets in action order, so this compares the toolbar with
    // the order of the table.
    QCOMPARE(names, (QStringList{"tbNew", "tbDel", "-", "tbSave"}));
    QCOMPARE(w.command(QStringLiteral("tbNew"))->text(), QStringLiteral("新增"));
    QVERIFY(!w.command(QStringLiteral("tbNew"))->icon().isNull());
    QVERIFY(!ToolIcon(QStringLiteral("print")).isNull());
    // An unknown command name gives nullptr.
    QCOMPARE(w.command(QStringLiteral("tbNope")), nullptr);
    // The brand text in the last panel once shown.
    w.show();
    // The brand text is followed by two spaces.
    QCOMPARE(w.statusPanel(1)->text(), appState().BrandText + QStringLiteral("  "));
}

void TestChildWindow::keysRunEnabledCommandsOnly()
{
    Thing w;
    w.show();
    w.grid->setFocus();
    // Enabling follows the state masks: while browsing tbNew and tbDel are on and tbSave is off;
    // while editing it is the other way round.
    w.setState(Browsing);
    QVERIFY(!w.command(QStringLiteral("tbSave"))->isEnabled());
    QTest::keyClick(w.grid, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.grid, Qt::Key_S, Qt::ControlModifier); // not while browsing
    QTest::keyClick(w.grid, Qt::Key_Delete);
    QCOMPARE(w.ran, (QStringList{"tbNew", "tbDel"}));
    w.setState(Editing);
    QVERIFY(!w.command(QStringLiteral("tbNew"))->isEnabled());
    QTest::keyClick(w.grid, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.grid, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(w.ran, (QStringList{"tbNew", "tbDel", "tbSave"}));
    // runCommand reports whether the command ran: false for a disabled one.
    QVERIFY(!w.runCommand(QStringLiteral("tbNew")));
    QVERIFY(w.runCommand(QStringLiteral("tbSave")));
}

void TestChildWindow::textKeysStayWithTheTextBox()
{
    Thing w;
    w.show();
    w.edit->setText(QStringLiteral("abc"));
    w.edit->setFocus();
    w.edit->setCursorPosition(0);
    // With the text box focused Delete is its own key and removes the first character; tbDel is
    // not run.
    QTest::keyClick(w.edit, Qt::Key_Delete);
    QCOMPARE(w.edit->text(), QStringLiteral("bc"));
    QVERIFY(w.ran.isEmpty());
    QTest::keyClick(w.edit, Qt::Key_A, Qt::ControlModifier); // a command key all the same
    QCOMPARE(w.ran, (QStringList{"tbNew"}));
    // While 新增 is disabled its key is the text box's own again: Ctrl+A selects the text.
    w.setState(Editing);
    // Cleared first, so the selected text checked below can only come from this key press.
    w.edit->deselect();
    QTest::keyClick(w.edit, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w.ran, (QStringList{"tbNew"}));
    QCOMPARE(w.edit->selectedText(), QStringLiteral("bc"));
}

void TestChildWindow::rightsHideCommands()
{
    Thing w;
    w.show();
    // The rights given lack 205, so tbDel is hidden; QTRY_VERIFY polls through the event loop
    // until the change is seen.
    w.setRights({QStringLiteral("301")});
    QTRY_VERIFY(!w.command(QStringLiteral("tbDel"))->isVisible());
    QVERIFY(w.command(QStringLiteral("tbNew"))->isVisible()); // no right needed
    w.grid->setFocus();
    // A hidden command's shortcut runs nothing.
    QTest::keyClick(w.grid, Qt::Key_Delete);
    QVERIFY(w.ran.isEmpty());
    w.setRights({QStringLiteral("205")});
    QTRY_VERIFY(w.command(QStringLiteral("tbDel"))->isVisible());
    QTest::keyClick(w.grid, Qt::Key_Delete);
    QCOMPARE(w.ran, (QStringList{"tbDel"}));
}

void TestChildWindow::escapeClosesUnlessACommandTakesIt()
{
    auto* plain = new Thing;
    plain->setAttribute(Qt::WA_DeleteOnClose);
    plain->show();
    // The window deletes itself on close; once deferred deletes are processed the guard turns
    // null, showing Escape both closed and destroyed it.
    QPointer<Thing> guard(plain);
    plain->grid->setFocus();
    QTest::keyClick(plain->grid, Qt::Key_Escape);
    QVERIFY(!plain->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());

    WithExit w;
    w.show();
    w.activateWindow();
    // Keys are sent only after the window is really active.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.grid->setFocus();
    QTest::keyClick(w.grid, Qt::Key_Escape);
    QVERIFY(w.isVisible());
    QCOMPARE(w.ran, (QStringList{"tbExit"}));
    // Escape in a cell editor cancels the edit, nothing else.
    auto* cell = new QTableWidgetItem;
    w.grid->setItem(0, 0, cell);
    w.grid->setCurrentItem(cell);
    // Opening an editor moves the focus to a widget inside the grid's viewport, which is where the
    // next Escape goes.
    w.grid->editItem(cell);
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(editor && w.grid->viewport()->isAncestorOf(editor));
    QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(w.ran, (QStringList{"tbExit"}));
}

void TestChildWindow::closeAsksTheWindowFirst()
{
    QMdiArea area;
    area.show();
    auto* w = new Thing;
    // Opens the window as a subwindow of the area.
    ChildForms::open(w, &area);
    w->unsaved = true;
    QVERIFY(!w->closeWindow());
    QCOMPARE(w->asked, 1);
    QCOMPARE(area.subWindowList().size(), 1);
    w->unsaved = false;
    QVERIFY(w->closeWindow());
    // The subwindow leaves the list only after its deferred delete is processed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(area.subWindowList().isEmpty());
}

void TestChildWindow::registryFindsTheOpenWindow()
{
    QMdiArea area;
    area.show();
    // The main area is state shared by every ShowChildForm call; it is reset to nullptr at the end
    // so no later test opens windows into this area.
    ChildForms::setMainArea(&area);
    QCOMPARE(ChildForms::find<Thing>(), nullptr);
    Thing* first = ShowChildForm<Thing>();
    QCOMPARE(ChildForms::find<Thing>(), first);
    QCOMPARE(ShowChildForm<Thing>(), first); // one instance
    // WithExit derives from Thing, yet the open Thing is not returned for it.
    QCOMPARE(ChildForms::find<WithExit>(), nullptr); // exactly the class asked for
    QCOMPARE(ChildForms::mainWindow(), static_cast<QWidget*>(&area));
    first->closeWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(ChildForms::find<Thing>(), nullptr);
    ChildForms::setMainArea(nullptr);
}

void TestChildWindow::windowsAreGivenTheShellsContext()
{
    QMdiArea area;
    area.show();
    ChildForms::setMainArea(&area);
    // The shell's own state, not the process's: what the window shows comes from its context.
    TdmData data;
    AppState state;
    state.BrandText = QStringLiteral("测试品牌");
    // Windows opened from here on get this context; setContext(std::nullopt) at the end removes
    // it, after which windows take the running program's, as other shows below.
    ChildForms::setContext(WindowContext(data, state, messages()));
    Framed* w = ShowChildForm<Framed>();
    QCOMPARE(&w->context().state(), &state);
    QCOMPARE(&w->context().data(), &data);
    QCOMPARE(w->statusPanel(1)->text(), QStringLiteral("测试品牌  "));
    // A window made without a context takes the running program's.
    Thing other;
    QCOMPARE(&other.context().state(), &appState());
    w->closeWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ChildForms::setContext(std::nullopt);
    ChildForms::setMainArea(nullptr);
}

QTEST_MAIN(TestChildWindow)
#include "tst_childwindow.moc"
