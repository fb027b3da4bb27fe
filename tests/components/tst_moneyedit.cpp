// The amount box: what can be typed stays within the range both engines keep exactly.

#include "MoneyEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

class TestMoneyEdit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void typingStopsAtTheRange_data();
    void typingStopsAtTheRange();
};

void TestMoneyEdit::typingStopsAtTheRange_data()
{
    QTest::addColumn<bool>("money");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("value");
    QTest::newRow("money-twelfth-digit-refused") << true << "123456789012" << "12345678901.0000";
    QTest::newRow("money-largest-with-grouping") << true << "99,999,999,999.99999" << "99999999999.9999";
    QTest::newRow("money-negative-largest") << true << "-99999999999.9999" << "-99999999999.9999";
    QTest::newRow("money-exponent-refused") << true << "1e5" << "15.0000";
    QTest::newRow("money-words-refused") << true << "NaN" << "0.0000";
    QTest::newRow("quantity-twelfth-digit-refused") << false << "100000000000" << "10000000000";
    QTest::newRow("quantity-infinity-refused") << false << "inf" << "0";
    QTest::newRow("quantity-six-decimals") << false << "0.1234567" << "0.123456";
    // Commas are a thousands grouping or the text is refused (the value stays): "1,5" is not 15.
    QTest::newRow("money-grouping") << true << "1,234.5" << "1234.5000";
    QTest::newRow("money-decimal-comma-refused") << true << "1,5" << "0.0000";
    QTest::newRow("money-groups-of-one-refused") << true << "1,2,3" << "0.0000";
    QTest::newRow("quantity-grouping") << false << "12,000.5" << "12000.5";
    QTest::newRow("quantity-decimal-comma-refused") << false << "1,5" << "0";
}

void TestMoneyEdit::typingStopsAtTheRange()
{
    QFETCH(bool, money);
    QFETCH(QString, typed);
    QFETCH(QString, value);
    QWidget window;
    QLineEdit before(&window);
    MoneyEdit box(&window, money ? MoneyEdit::Kind::Money : MoneyEdit::Kind::Quantity);
    box.setFormat(money ? QStringLiteral("0.0000") : QStringLiteral("0.######"));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    before.setFocus();
    // Tabbed into: the plain value shows, all of it selected, so that typing replaces it.
    box.setFocus(Qt::TabFocusReason);
    QVERIFY(box.hasFocus());
    QTest::keyClicks(&box, typed);
    QTest::keyClick(&box, Qt::Key_Return);
    if (money)
        QCOMPARE(box.value().toString(4), value);
    else
        QCOMPARE(box.quantity(), value.toDouble());
}

QTEST_MAIN(TestMoneyEdit)
#include "tst_moneyedit.moc"
