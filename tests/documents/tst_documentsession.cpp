// What a document editor's session does with each step in each of its states: where it goes, what
// it answers, and what it leaves stored.
#include "AppState.h"
#include "Builders.h"
#include "DocumentSession.h"
#include "TestDb.h"

#include <QtTest>

namespace {

const QDate kDay(2024, 3, 5);

// The state the session is brought to before the step. EmptyDay only loads the day. Every other
// start first saves one document through the session; then Checked checks it, New begins a second
// document, and Editing opens the saved one for change.
enum class Start { EmptyDay, Shown, Checked, New, Editing };
// Each value maps to exactly one session call in stepFromState. Cancel returns no result, so it is
// always judged done.
enum class Step { BeginNew, BeginEdit, Save, Cancel, Remove, Check, Uncheck };
// What the step answers: done, or refused with which text (None: refused without a word, the
// window's buttons never offer the step there).
enum class Answer { Done, None, EmptyList, CheckedRefusal, CheckedDeleteRefusal, AlreadyChecked };

using Mode = DocumentSession::Mode;

// One goods line for G1, which init inserts. Its total is worked out by LineAmount from the amount
// 2, the price and a rate of 1, the same way a typed line would get it.
DocumentLine goodsLine()
{
    DocumentLine l;
    l.goodCode = QStringLiteral("G1");
    l.goodName = QStringLiteral("苹果");
    l.amount = 2;
    l.price = Money::fromUnits(100000);
    l.total = LineAmount(l.amount, l.price, 1);
    return l;
}

// The shown document as the editor collects it, with what was typed.
Document typed(const DocumentSession& session)
{
    // Starting from session.document() keeps whatever code and header the session holds, so the
    // save is a save of the shown document. The client is the one init lists.
    Document d = session.document();
    d.header.client = QStringLiteral("甲公司");
    d.header.depot = QStringLiteral("销售一部");
    d.lines = {goodsLine()};
    return d;
}

// Maps an expected answer to the message a refusal must carry. Done and None both map to an empty
// string, but the message is compared only when the answer is not Done, so None rows check that
// the refusal has no text at all.
QString expected(Answer a, const DocumentKind& kind)
{
    switch (a) {
    case Answer::Done:
    case Answer::None:
        return QString();
    case Answer::EmptyList:
        return DocText::EmptyList;
    case Answer::CheckedRefusal:
        return kind.checkedRefusal;
    case Answer::CheckedDeleteRefusal:
        return kind.checkedDeleteRefusal;
    case Answer::AlreadyChecked:
        return DocText::AlreadyChecked;
    }
    // Reached only for a value outside the enum, which the switch does not name.
    return QString();
}

} // namespace

// Registered so QFETCH can carry these enums as columns of the data table.
Q_DECLARE_METATYPE(Start)
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(DocumentSession::Mode)

class TestDocumentSession : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The database is created once for the whole test; init empties its data before every row.
    void initTestCase() { TestDb::fresh(); }
    void init();
    // Sets the fixed time to an invalid QDateTime, undoing what init set before each row.
    void cleanupTestCase() { setFixedNow(QDateTime()); }

    void stepFromState_data();
    void stepFromState();
};

void TestDocumentSession::init()
{
    // Each data row starts from empty tables, so the counts below belong to that row alone.
    TestDb::resetData();
    setFixedNow(QDateTime(kDay, QTime(9, 0)));
    // The goods and the client that goodsLine and typed use must be in the lists before any save.
    Build::Goods(QStringLiteral("G1"), QStringLiteral("苹果")).insert();
    Build::Client(QStringLiteral("K1"), QStringLiteral("甲公司")).insert();
}

void TestDocumentSession::stepFromState_data()
{
    QTest::addColumn<Start>("start");
    QTest::addColumn<Step>("step");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<Mode>("mode");   // the session's mode after the step
    QTest::addColumn<int>("listed");  // documents of the day after it (the start has one, none when EmptyDay)
    QTest::addColumn<bool>("checked"); // the shown document checked after it

    // Short names keep each row on one line.
    const Mode B = Mode::Browsing, N = Mode::New, E = Mode::EditingExisting;
    // Each row gives a name, the start, the step, the expected answer, and then the mode, the
    // day's document count and the check state expected after the step.
    auto row = [](const char* name, Start s, Step st, Answer a, Mode m, int listed, bool checked) {
        QTest::newRow(name) << s << st << a << m << listed << checked;
    };
    // An empty day: only a new document can be begun.
    row("empty-day/new", Start::EmptyDay, Step::BeginNew, Answer::Done, N, 0, false);
    // With nothing listed, beginEdit is refused with the empty-list text and the session stays
    // browsing.
    row("empty-day/edit", Start::EmptyDay, Step::BeginEdit, Answer::EmptyList, B, 0, false);
    // Rows answered None are refused with an empty message and leave the mode and the count as
    // they were.
    row("empty-day/save", Start::EmptyDay, Step::Save, Answer::None, B, 0, false);
    row("empty-day/cancel", Start::EmptyDay, Step::Cancel, Answer::Done, B, 0, false);
    row("empty-day/delete", Start::EmptyDay, Step::Remove, Answer::None, B, 0, false);
    row("empty-day/check", Start::EmptyDay, Step::Check, Answer::None, B, 0, false);
    row("empty-day/uncheck", Start::EmptyDay, Step::Uncheck, Answer::None, B, 0, false);
    // A stored document shown.
    row("shown/new", Start::Shown, Step::BeginNew, Answer::Done, N, 1, false);
    row("shown/edit", Start::Shown, Step::BeginEdit, Answer::Done, E, 1, false);
    row("shown/save", Start::Shown, Step::Save, Answer::None, B, 1, false);
    row("shown/cancel", Start::Shown, Step::Cancel, Answer::Done, B, 1, false);
    // Deleting the one stored document takes the day's count from one to zero.
    row("shown/delete", Start::Shown, Step::Remove, Answer::Done, B, 0, false);
    row("shown/check", Start::Shown, Step::Check, Answer::Done, B, 1, true);
    row("shown/uncheck", Start::Shown, Step::Uncheck, Answer::Done, B, 1, false);
    // A checked document shown: no change nor deletion until it is unchecked.
    row("checked/new", Start::Checked, Step::BeginNew, Answer::Done, N, 1, false);
    // A checked document refuses editing and deletion with the kind's own texts, and a second
    // check with the already-checked text. It stays checked until uncheck.
    row("checked/edit", Start::Checked, Step::BeginEdit, Answer::CheckedRefusal, B, 1, true);
    row("checked/save", Start::Checked, Step::Save, Answer::None, B, 1, true);
    row("checked/cancel", Start::Checked, Step::Cancel, Answer::Done, B, 1, true);
    row("checked/delete", Start::Checked, Step::Remove, Answer::CheckedDeleteRefusal, B, 1, true);
    row("checked/check", Start::Checked, Step::Check, Answer::AlreadyChecked, B, 1, true);
    row("checked/uncheck", Start::Checked, Step::Uncheck, Answer::Done, B, 1, false);
    // A new document being made: saved or dropped; the list's steps wait.
    row("new/new-again", Start::New, Step::BeginNew, Answer::Done, N, 1, false);
    // Beginning an edit while a new document is open ends in editing mode, with the day still
    // holding one document.
    row("new/edit", Start::New, Step::BeginEdit, Answer::Done, E, 1, false);
    // Saving the new document while one is already stored leaves two on the day.
    row("new/save", Start::New, Step::Save, Answer::Done, B, 2, false);
    row("new/cancel", Start::New, Step::Cancel, Answer::Done, B, 1, false);
    // While a new document is open, remove, check and uncheck are refused and the session stays in
    // New mode.
    row("new/delete", Start::New, Step::Remove, Answer::None, N, 1, false);
    row("new/check", Start::New, Step::Check, Answer::None, N, 1, false);
    row("new/uncheck", Start::New, Step::Uncheck, Answer::None, N, 1, false);
    // A stored document being changed.
    row("editing/new", Start::Editing, Step::BeginNew, Answer::Done, N, 1, false);
    row("editing/save", Start::Editing, Step::Save, Answer::Done, B, 1, false);
    row("editing/cancel", Start::Editing, Step::Cancel, Answer::Done, B, 1, false);
    // As with a new document, an edit in progress refuses remove, check and uncheck and stays in
    // EditingExisting.
    row("editing/delete", Start::Editing, Step::Remove, Answer::None, E, 1, false);
    row("editing/check", Start::Editing, Step::Check, Answer::None, E, 1, false);
    row("editing/uncheck", Start::Editing, Step::Uncheck, Answer::None, E, 1, false);
}

void TestDocumentSession::stepFromState()
{
    QFETCH(Start, start);
    QFETCH(Step, step);
    QFETCH(Answer, answer);
    QFETCH(Mode, mode);
    QFETCH(int, listed);
    QFETCH(bool, checked);

    // Every row uses the sales-out kind. Its flag selects the rows counted in depotM at the end.
    const DocumentKind& kind = documentKind(DocKind::SalesOut);
    const DocOperator op = Build::Administrator();
    DocumentSession session(TestDb::db(), kind);
    // The day must be loaded before any step, including the setup saves.
    QVERIFY(session.loadDay(kDay));
    // Every start but EmptyDay needs one stored document, made the way the window makes it: begin,
    // type, save.
    if (start != Start::EmptyDay) {
        QVERIFY(session.beginNew(QStringLiteral("测试")).ok);
        const DocResult saved = session.save(typed(session), op);
        QVERIFY2(saved.ok, qPrintable(saved.message));
        // Confirms the start really holds one document before the step is tried.
        QCOMPARE(session.list().size(), 1);
    }
    if (start == Start::Checked)
        QVERIFY(session.check(op).ok);
    if (start == Start::New)
        QVERIFY(session.beginNew(QStringLiteral("测试")).ok);
    if (start == Start::Editing)
        QVERIFY(session.beginEdit().ok);

    // r starts as done so that Cancel, which returns nothing, counts as done.
    DocResult r;
    r.ok = true;
    switch (step) {
    case Step::BeginNew: r = session.beginNew(QStringLiteral("测试")); break;
    case Step::BeginEdit: r = session.beginEdit(); break;
    case Step::Save: r = session.save(typed(session), op); break;
    case Step::Cancel: session.cancel(); break;
    case Step::Remove: r = session.remove(op); break;
    case Step::Check: r = session.check(op); break;
    case Step::Uncheck: r = session.uncheck(op); break;
    }

    // ok must be true exactly for Done rows. A refused step must also carry the expected message,
    // which is empty for None.
    QCOMPARE(r.ok, answer == Answer::Done);
    if (answer != Answer::Done)
        QCOMPARE(r.message, expected(answer, kind));
    QCOMPARE(session.mode(), mode);
    QCOMPARE(session.list().size(), listed);
    QCOMPARE(session.isChecked(), checked);
    // What the session shows is what is stored.
    QCOMPARE(TestDb::scalar(Sql(QStringLiteral("select count(*) from depotM where F_Flag = ?"), {kind.flag})).toInt(),
             listed);
    // The stored check flag is compared only when a document is listed and the session is
    // browsing. Any nonzero F_CheckFlag counts as checked.
    if (listed > 0 && session.isBrowsing())
        QCOMPARE(TestDb::scalar(Sql(QStringLiteral("select F_CheckFlag from depotM where F_Code = ?"), {session.code()}))
                     .toInt() != 0,
                 checked);
}

TARVO_DB_TEST_MAIN(TestDocumentSession)
#include "tst_documentsession.moc"
