// The amount box: what can be typed stays within the range both engines keep exactly.

#include "Messages.h"
#include "MoneyEdit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

// Drives a MoneyEdit through real focus and keystrokes, then reads back what it kept and what it
// reported. Rows for the money kind cover the eleven-digit integer limit, the four-decimal limit,
// letters and exponents, and comma handling; rows for the quantity kind cover the same limits with
// six decimals.
class TestMoneyEdit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void typingStopsAtTheRange_data();
    void typingStopsAtTheRange();
};

void TestMoneyEdit::typingStopsAtTheRange_data()
{
    // Selects MoneyEdit::Kind::Money with format "0.0000" when true, or Kind::Quantity with
    // "0.######" when false.
    QTest::addColumn<bool>("money");
    QTest::addColumn<QString>("typed");
    // Compared as four-decimal text for money and as a double for quantity, so money rows must
    // spell all four decimals.
    QTest::addColumn<QString>("value");
    // Compared with the text of the last message the scripted service recorded.
    QTest::addColumn<QString>("message"); // empty: none
    const QString none;
    // The twelfth keystroke is refused, so eleven digits remain, shown with the money format's
    // four decimals.
    QTest::newRow("money-twelfth-digit-refused") << true << "123456789012" << "12345678901.0000" << none;
    // Grouping commas are accepted, and the fifth decimal is refused: 99,999,999,999.99999 keeps
    // 99999999999.9999.
    QTest::newRow("money-largest-with-grouping") << true << "99,999,999,999.99999" << "99999999999.9999" << none;
    QTest::newRow("money-negative-largest") << true << "-99999999999.9999" << "-99999999999.9999" << none;
    // Only the letter is dropped, so "1e5" keeps the digits 1 and 5, which read as 15.
    QTest::newRow("money-exponent-refused") << true << "1e5" << "15.0000" << none;
    QTest::newRow("money-words-refused") << true << "NaN" << "0.0000" << none;
    // The quantity box also stops at eleven integer digits: 1 followed by ten zeros.
    QTest::newRow("quantity-twelfth-digit-refused") << false << "100000000000" << "10000000000" << none;
    QTest::newRow("quantity-infinity-refused") << false << "inf" << "0" << none;
    // The seventh decimal is refused, which matches the six optional places of "0.######".
    QTest::newRow("quantity-six-decimals") << false << "0.1234567" << "0.123456" << none;
    // Commas are a thousands grouping or the text is refused, naming the box (the value stays):
    // "1,5" is not 15.
    const QString comma = QStringLiteral("（逗号只能作千位分隔符，如 1,234.5）");
    QTest::newRow("money-grouping") << true << "1,234.5" << "1234.5000" << none;
    // The comma keystroke is taken, and the text is refused on Return. The value stays at zero,
    // and the message quotes the box's name from the buddy label set below.
    QTest::newRow("money-decimal-comma-refused") << true << "1,5" << "0.0000"
                                                 << QStringLiteral("“单价”不是有效的数字：1,5") + comma;
    QTest::newRow("money-groups-of-one-refused") << true << "1,2,3" << "0.0000"
                                                 << QStringLiteral("“单价”不是有效的数字：1,2,3") + comma;
    QTest::newRow("quantity-grouping") << false << "12,000.5" << "12000.5" << none;
    QTest::newRow("quantity-decimal-comma-refused") << false << "1,5" << "0"
                                                    << QStringLiteral("“单价”不是有效的数字：1,5") + comma;
}

void TestMoneyEdit::typingStopsAtTheRange()
{
    QFETCH(bool, money);
    QFETCH(QString, typed);
    QFETCH(QString, value);
    QFETCH(QString, message);
    // Records messages in `shown` instead of displaying them; the last entry is checked at the
    // end.
    ScopedScriptedMessages messages;
    QWidget window;
    // Holds the focus first, so the box below receives it by a Tab reason rather than by starting
    // out focused.
    QLineEdit before(&window);
    MoneyEdit box(&window, money ? MoneyEdit::Kind::Money : MoneyEdit::Kind::Quantity);
    QLabel label(QStringLiteral("单  价："), &window);
    label.setBuddy(&box);
    box.setFormat(money ? QStringLiteral("0.0000") : QStringLiteral("0.######"));
    window.show();
    // The focus calls below act only on an active window.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    before.setFocus();
    // Tabbed into: the plain value shows, all of it selected, so that typing replaces it.
    box.setFocus(Qt::TabFocusReason);
    QVERIFY(box.hasFocus());
    // Each character is a separate keystroke, so per-key refusals apply; Return then commits the
    // text, which is where comma errors are raised.
    QTest::keyClicks(&box, typed);
    QTest::keyClick(&box, Qt::Key_Return);
    if (money)
        QCOMPARE(box.value().toString(4), value);
    else
        QCOMPARE(box.quantity(), value.toDouble());
    // An empty expected message requires that nothing was shown at all.
    QCOMPARE(messages->shown.isEmpty() ? QString() : messages->shown.last().text, message);
}

QTEST_MAIN(TestMoneyEdit)
#include "tst_moneyedit.moc"
