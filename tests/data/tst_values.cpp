// Value types and pure rules: money, number formats, amounts in words, configuration file,
// statement builder, category codes, passwords, pinyin initials.

#include "AppState.h"
#include "CategoryTree.h"
#include "ConnectionSettings.h"
#include "GridColumn.h"
#include "Database.h"
#include "IniFile.h"
#include "Money.h"
#include <cmath>
#include <limits>
#include "MoneyInWords.h"
#include "NumberFormat.h"
#include "Passwords.h"
#include "PinyinInitials.h"
#include "ReportResult.h"
#include "Sql.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>
#include <QRandomGenerator>

// Qt Test runs each private slot as a test function. A slot whose name ends in _data fills a table
// of rows, and the test of the same name runs once per row, reading the columns with QFETCH.
class TestValues : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void moneyParseAndRound_data();
    void moneyParseAndRound();
    void commasOnlyAsThousandsGrouping_data();
    void commasOnlyAsThousandsGrouping();
    void moneyFromDatabaseValues();
    void reportDatesRead_data();
    void reportDatesRead();
    void moneyFromDatabaseRefusesWhatIsNoMoney_data();
    void moneyFromDatabaseRefusesWhatIsNoMoney();
    void moneyRefusesWhatItCannotHold_data();
    void moneyRefusesWhatItCannotHold();
    void moneyTimesRoundsTheExactProduct_data();
    void moneyTimesRoundsTheExactProduct();
    void moneyOverflowIsReported();
    void quantityRange_data();
    void quantityRange();
    void numberFormats_data();
    void numberFormats();
    void whatCountsAsANumber_data();
    void whatCountsAsANumber();
    void builtFormats_data();
    void builtFormats();
    void fieldFormats();
    void moneyInWords_data();
    void moneyInWords();
    void pictureKind();
    void iniDefaultsAndOverrides();
    void iniWriteKeepsOtherLines();
    void iniKeepsItsEncoding_data();
    void iniKeepsItsEncoding();
    void iniRefusals();
    void connectionSettings();
    void sqlBuilderKeepsValuesWithClauses();
    void counterIncrement_data();
    void counterIncrement();
    void categoryTreeAndPaths();
    void passwords();
    void pinyinInitials_data();
    void pinyinInitials();
    void pinyinSearchKey_data();
    void pinyinSearchKey();
    void pinyinVariants_data();
    void pinyinVariants();
};

void TestValues::moneyParseAndRound_data()
{
    // Money keeps amounts as a whole number of units, ten thousand units to one currency unit. So
    // "12.34" is 123400 units, "￥1,234.5" is 12345000 and "-0.5" is -5000.
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("units");
    QTest::newRow("plain") << "12.34" << qint64(123400);
    QTest::newRow("postgres-numeric") << "12.3400" << qint64(123400);
    QTest::newRow("negative") << "-0.5" << qint64(-5000);
    QTest::newRow("grouped-currency") << "￥1,234.5" << qint64(12345000);
    // These rows pin the rounding: the fifth decimal decides, half away from zero. So 0.00005 is
    // half a unit and becomes 1, while 0.000049 becomes 0 because its fifth decimal is 4 and the
    // sixth is never carried into it.
    QTest::newRow("fifth-decimal-rounds-up") << "0.00005" << qint64(1);
    QTest::newRow("fifth-decimal-rounds-down") << "0.00004" << qint64(0);
    QTest::newRow("integer") << "7" << qint64(70000);
    QTest::newRow("fifteen-digits") << "12,345,678,901.2345" << qint64(123456789012345);
    // The range ends at 99,999,999,999.9999 on either side, which is kMaxUnits units.
    // "99999999999.99994" still rounds into it; the refusals further down show the half unit past
    // it failing.
    QTest::newRow("largest") << "99,999,999,999.9999" << Money::kMaxUnits;
    QTest::newRow("smallest") << "-99999999999.9999" << -Money::kMaxUnits;
    QTest::newRow("rounds-to-largest") << "99999999999.99994" << Money::kMaxUnits;
    QTest::newRow("blanks-around") << "  -3.25 " << qint64(-32500);
    QTest::newRow("plus") << "+3" << qint64(30000);
    QTest::newRow("no-integer-part") << ".5" << qint64(5000);
    QTest::newRow("no-decimals-after-point") << "2." << qint64(20000);
    QTest::newRow("sign-after-currency") << "￥-8" << qint64(-80000);
    QTest::newRow("sixth-decimal-ignored") << "0.000049" << qint64(0);
}

void TestValues::moneyParseAndRound()
{
    QFETCH(QString, text);
    QFETCH(qint64, units);
    // ok starts false, so the check proves that fromString sets it on success rather than leaving
    // it alone.
    bool ok = false;
    QCOMPARE(Money::fromString(text, &ok).units(), units);
    QVERIFY(ok);
}

void TestValues::commasOnlyAsThousandsGrouping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");
    // Valid grouping has a first group of one to three digits, other than a lone 0, then groups of
    // exactly three, all before the decimal point.
    QTest::newRow("grouped-with-decimals") << "1,234.5" << true << 1234.5;
    QTest::newRow("grouped-millions") << "12,345,678" << true << 12345678.0;
    QTest::newRow("grouped-negative") << "-1,000" << true << -1000.0;
    QTest::newRow("three-digit-first-group") << "999,999.25" << true << 999999.25;
    // Each of these was read with its commas dropped ("1,5" became 15).
    QTest::newRow("decimal-comma") << "1,5" << false << 0.0;
    QTest::newRow("european") << "1.000,5" << false << 0.0;
    QTest::newRow("groups-of-one") << "1,2,3" << false << 0.0;
    QTest::newRow("group-of-four") << "1,2345" << false << 0.0;
    QTest::newRow("first-group-of-four") << "1234,567" << false << 0.0;
    QTest::newRow("leading-comma") << ",5" << false << 0.0;
    QTest::newRow("trailing-comma") << "1," << false << 0.0;
    QTest::newRow("double-comma") << "1,,234" << false << 0.0;
    QTest::newRow("zero-first-group") << "0,123" << false << 0.0;
    QTest::newRow("comma-in-decimals") << "1,234.567,8" << false << 0.0;
    QTest::newRow("comma-after-point") << "1.234,567" << false << 0.0;
}

void TestValues::commasOnlyAsThousandsGrouping()
{
    // Money and quantities follow the one rule.
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, value);
    // Each flag starts at the opposite of the expected answer, so a function that never writes its
    // flag fails the row.
    bool ok = !valid;
    const Money m = Money::fromString(text, &ok);
    QCOMPARE(ok, valid);
    // A refused text gives the zero Money, and Quantity gives 0.0 for it, which is what the value
    // column holds.
    QCOMPARE(m, valid ? Money::fromDouble(value) : Money());
    ok = !valid;
    QCOMPARE(Quantity::fromString(text, &ok), value);
    QCOMPARE(ok, valid);
    bool grouped = !valid;
    // withoutGrouping removes the commas only when the grouping is valid. On refusal its text
    // still holds them, which the last check tests.
    const QString plain = NumberText::withoutGrouping(text, &grouped);
    QCOMPARE(grouped, valid);
    QCOMPARE(plain.contains(QLatin1Char(',')), !valid);
}

void TestValues::moneyFromDatabaseValues()
{
    // SQLite sums carry binary noise; reading rounds it away.
    QCOMPARE(Money::fromVariant(QVariant(0.1 + 0.2)).units(), qint64(3000));
    // The double nearest 1.005 lies just below it, yet it reads as 10050 units, the same as its
    // shortest decimal text rounded half away from zero.
    QCOMPARE(Money::fromVariant(QVariant(1.005)).units(), qint64(10050));
    // A null variant gives zero units, and text from a NUMERIC column is parsed like typed input.
    QCOMPARE(Money::fromVariant(QVariant()).units(), qint64(0));
    QCOMPARE(Money::fromVariant(QVariant(QStringLiteral("19.9900"))).units(), qint64(199900));
    // Quantity × price rounds once, to four decimals.
    QCOMPARE(Money::fromString(QStringLiteral("3.3333")).times(3).units(), qint64(99999));
    QCOMPARE(Money::fromString(QStringLiteral("0.1")).times(0.5).units(), qint64(500));
    // toString(n) rounds the units to n decimals half away from zero: 12.3456 shows as "12.35",
    // and -12.345 with no decimals shows as "-12".
    QCOMPARE(Money::fromUnits(123456).toString(2), QStringLiteral("12.35"));
    QCOMPARE(Money::fromUnits(-123450).toString(0), QStringLiteral("-12"));
    // A stored REAL is the nearest double: its shortest text is the four-decimal value, up to the
    // largest money.
    QCOMPARE(Money::fromVariant(QVariant(12345678901.2345)).units(), qint64(123456789012345));
    QCOMPARE(Money::fromVariant(QVariant(99999999999.9999)).units(), Money::kMaxUnits);
    QCOMPARE(Money::fromVariant(QVariant(-99999999999.9999)).units(), -Money::kMaxUnits);
    // An integer variant counts whole currency units, so 12 is 120000 units. A Money held in a
    // variant passes its units through unchanged.
    QCOMPARE(Money::fromVariant(QVariant(qint64(12))).units(), qint64(120000));
    QCOMPARE(Money::fromVariant(QVariant::fromValue(Money::fromUnits(5))).units(), qint64(5));

    // Whatever way a double is read, it gives what its shortest text gives: every four-decimal
    // value across the range, sums with binary noise, and values with more places (rounded half
    // away from zero, like the text).
    auto byText = [](double d) { return Money::fromString(QString::number(d, 'f', QLocale::FloatingPointShortest)); };
    // A fixed seed makes the 200000 cases the same on every run.
    QRandomGenerator rng(20261214);
    for (int i = 0; i < 200000; ++i) {
        // magnitude is 2 raised to a power from 0 to 49, so units stay below 2^49, about 5.6e14,
        // inside kMaxUnits. Spreading the powers tests small and large amounts alike, and odd i
        // makes the amount negative.
        const qint64 magnitude = qint64(1) << rng.bounded(50);
        const qint64 units = qint64(rng.generate64() % quint64(magnitude)) * (i % 2 ? -1 : 1);
        const double exact = double(units) / 10000.0;
        // Every four-decimal value must come back exactly from its nearest double.
        QCOMPARE(Money::fromDouble(exact).units(), units);
        // noisy adds up to six trillionths, like the error of a summed REAL. fine shifts the value
        // down half a unit, not at all, or up half a unit, so ties meet the half-away rule.
        const double noisy = exact + double(units % 7) * 1e-12, fine = exact + 0.00005 * double(i % 3 - 1);
        // The neighbouring doubles on each side of exact are checked too. Values of magnitude 1e11
        // or more are left out, since they lie past the range.
        for (const double d : {noisy, fine, std::nextafter(exact, 1e300), std::nextafter(exact, -1e300)})
            if (std::fabs(d) < 1e11)
                QCOMPARE(Money::fromDouble(d).units(), byText(d).units());
    }
    // These are hand-picked doubles: ties such as 1.00005 on both signs, 2.675, whose double lies
    // just under its text, a sum with noise, and two at and past the end of the range. Each must
    // give the same units by either route.
    for (const double d : {1.00005, -1.00005, 2.675, 0.1 + 0.7, 1e11 - 0.00005, 123456789012.3456})
        QCOMPARE(Money::fromDouble(d).units(), byText(d).units());
}

void TestValues::reportDatesRead_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QDate>("date"); // null: none
    // Text dates are taken as yyyy-MM-dd, optionally followed by a time that is dropped; a QDate
    // passes through as it is.
    QTest::newRow("day") << QVariant(QStringLiteral("2024-05-31")) << QDate(2024, 5, 31);
    QTest::newRow("day-and-time") << QVariant(QStringLiteral("2024-02-29 13:45:00")) << QDate(2024, 2, 29);
    QTest::newRow("a-date-value") << QVariant(QDate(1900, 8, 14)) << QDate(1900, 8, 14);
    // Anything that is not a real day in that exact form reads as a null variant, as the second
    // check of the test asserts.
    QTest::newRow("no-such-day") << QVariant(QStringLiteral("2023-02-29")) << QDate();
    QTest::newRow("month-13") << QVariant(QStringLiteral("2024-13-01")) << QDate();
    QTest::newRow("not-a-date") << QVariant(QStringLiteral("2024/05/31")) << QDate();
    QTest::newRow("letters") << QVariant(QStringLiteral("2024-0a-31")) << QDate();
    QTest::newRow("short") << QVariant(QStringLiteral("2024-05-3")) << QDate();
    QTest::newRow("empty") << QVariant(QString()) << QDate();
    QTest::newRow("null") << QVariant() << QDate();
}

void TestValues::reportDatesRead()
{
    QFETCH(QVariant, stored);
    QFETCH(QDate, date);
    // FieldKind::Date selects the date conversion of normalizeValue.
    const QVariant read = normalizeValue(stored, FieldKind::Date);
    QCOMPARE(read.toDate(), date);
    // Nullness must match as well, so a refused date is a null variant and not just an invalid
    // date.
    QCOMPARE(read.isNull(), date.isNull());
}

void TestValues::moneyFromDatabaseRefusesWhatIsNoMoney_data()
{
    QTest::addColumn<QVariant>("value");
    // SQLite REAL beyond the range: a price of 922337203685477.5807 read back as 0 before.
    QTest::newRow("real-beyond-64-bits") << QVariant(922337203685477.5807);
    // 100000000000.0 is one unit past the largest amount, 99999999999.9999.
    QTest::newRow("real-just-beyond") << QVariant(100000000000.0);
    QTest::newRow("real-sum-of-two") << QVariant(1e12);
    QTest::newRow("real-nan") << QVariant(std::nan(""));
    QTest::newRow("real-infinity") << QVariant(-std::numeric_limits<double>::infinity());
    QTest::newRow("numeric-nan") << QVariant(QStringLiteral("NaN"));
    QTest::newRow("numeric-beyond") << QVariant(QStringLiteral("123456789012345.0000"));
    // An integer column counts whole currency units, so 100000000000 lies past the range just as
    // the REAL does.
    QTest::newRow("integer-beyond") << QVariant(qint64(100000000000));
    QTest::newRow("text") << QVariant(QStringLiteral("abc"));
    // A Money built unchecked past kMaxUnits is refused when read back through a variant, so the
    // range holds even for values already held as Money.
    QTest::newRow("money-beyond") << QVariant::fromValue(Money::fromUnits(Money::kMaxUnits + 1));
}

void TestValues::moneyFromDatabaseRefusesWhatIsNoMoney()
{
    QFETCH(QVariant, value);
    // ok starts true, so each row proves that fromVariant clears it, and the result must be the
    // zero Money.
    bool ok = true;
    QCOMPARE(Money::fromVariant(value, &ok), Money());
    QVERIFY(!ok);
}

void TestValues::moneyRefusesWhatItCannotHold_data()
{
    QTest::addColumn<QString>("text");
    // Only plain decimal text is taken, with an optional sign, grouping and currency sign.
    // Exponents, letters, full-width digits and the words for infinity or not-a-number are all
    // refused.
    QTest::newRow("exponent") << "1e3";
    QTest::newRow("words") << "12元";
    QTest::newRow("empty") << "  ";
    QTest::newRow("two-points") << "1.2.3";
    QTest::newRow("beyond-range") << "100000000000";
    // 99999999999.99995 rounds half away from zero to one unit past kMaxUnits, so it is refused.
    QTest::newRow("rounds-beyond-range") << "99999999999.99995";
    QTest::newRow("negative-beyond-range") << "-100000000000.0000";
    // 922337203685477.5808 in units is exactly 2^63, one past the largest qint64.
    QTest::newRow("beyond-64-bits") << "922337203685477.5808";
    QTest::newRow("far-beyond-range") << "99999999999999999999";
    QTest::newRow("full-width-digits") << "１２";
    QTest::newRow("inf") << "inf";
    QTest::newRow("Infinity") << "Infinity";
    QTest::newRow("NaN") << "NaN";
    QTest::newRow("nan") << "nan";
    QTest::newRow("two-signs") << "--1";
    QTest::newRow("sign-alone") << "-";
    QTest::newRow("point-alone") << ".";
    // Blanks are trimmed at the ends only; a blank inside makes the text invalid.
    QTest::newRow("blank-inside") << "1 2";
    QTest::newRow("sign-inside") << "1-2";
}

void TestValues::moneyRefusesWhatItCannotHold()
{
    QFETCH(QString, text);
    // A refusal gives zero units and clears ok.
    bool ok = true;
    QCOMPARE(Money::fromString(text, &ok).units(), qint64(0));
    QVERIFY(!ok);
}

void TestValues::moneyTimesRoundsTheExactProduct_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<double>("factor");
    QTest::addColumn<qint64>("units");
    // The product is taken exactly and rounded once: 123410 units × 0.35 is 43193.5, rounded half
    // away from zero to 43194. Flipping the sign of either operand flips the result.
    QTest::newRow("half-up") << "12.3410" << 0.35 << qint64(43194);
    QTest::newRow("half-away-negative") << "-12.3410" << 0.35 << qint64(-43194);
    QTest::newRow("negative-factor") << "12.3410" << -0.35 << qint64(-43194);
    QTest::newRow("below-half") << "3.3333" << 3.0 << qint64(99999);
    QTest::newRow("tenth") << "0.1" << 0.5 << qint64(500);
    // 1 unit × 0.4999 is 0.4999 of a unit, which is below half, so the result is 0.
    QTest::newRow("third-of-a-cent") << "0.0001" << 0.4999 << qint64(0);
    // 19.99 × 1e9 is 19,990,000,000, or 199900000000000 units, still inside the range.
    QTest::newRow("large-quantity") << "19.99" << 1e9 << qint64(199900000000000);
    QTest::newRow("tiny-factor") << "100" << 1e-20 << qint64(0);
    // 123456789012345 units × 1.1 is 135802467913579.5, which rounds up to 135802467913580.
    QTest::newRow("big-price-rate") << "12345678901.2345" << 1.1 << qint64(135802467913580);
    // 999999999999999 × 0.5 is 499999999999999.5, which rounds up to 500000000000000.
    QTest::newRow("largest-halved") << "99999999999.9999" << 0.5 << qint64(500000000000000);
    // Quantity × rate as a line computes it: products such as 99 × 0.9 = 89.10000000000001 need all
    // seventeen digits of the double.
    QTest::newRow("qty-times-rate") << "1.8" << 99 * 0.9 << qint64(1603800);
    QTest::newRow("qty-times-rate-below") << "6.73" << 87 * 0.95 << qint64(5562345);
    QTest::newRow("half-qty-times-rate") << "3.72" << 106.5 * 0.85 << qint64(3367530);
}

namespace {
// Leaves digits on the stack where the next call's locals will lie, as earlier formatting does in
// a program: a product must not depend on what its frame held before.
[[gnu::noinline]] void dirtyStack()
{
    // volatile keeps the stores from being dropped as unused, and noinline gives the buffer a
    // frame of its own.
    [[maybe_unused]] volatile char digits[512];
    for (int i = 0; i < 512; ++i)
        digits[i] = '0';
}
}

void TestValues::moneyTimesRoundsTheExactProduct()
{
    QFETCH(QString, price);
    QFETCH(double, factor);
    QFETCH(qint64, units);
    bool ok = false;
    const Money m = Money::fromString(price);
    // The call sits between fromString and times, so the frame that times uses lies on the dirtied
    // bytes.
    dirtyStack();
    QCOMPARE(m.times(factor, &ok).units(), units);
    QVERIFY(ok);
}

void TestValues::moneyOverflowIsReported()
{
    // plus and minus clamp to Money::max() or Money::min() and clear ok when the exact result
    // leaves the range, in either direction.
    const Money top = Money::max();
    bool ok = true;
    QCOMPARE(top.plus(Money::fromUnits(1), &ok), Money::max());
    QVERIFY(!ok);
    QCOMPARE(Money::min().minus(Money::fromUnits(1), &ok), Money::min());
    QVERIFY(!ok);
    QCOMPARE(Money::min().plus(Money::fromUnits(-1), &ok), Money::min());
    QVERIFY(!ok);
    QCOMPARE(top.minus(Money::fromUnits(-1), &ok), Money::max());
    QVERIFY(!ok);
    // Two lines of half the range and a bit: a total beyond the range, not 0 nor a wrapped amount.
    const Money half = Money::fromString(QStringLiteral("50000000000"));
    QCOMPARE(half.plus(half, &ok), Money::max());
    QVERIFY(!ok);
    // An operand beyond the range (made unchecked) is refused even when the sum would fit.
    Money::fromUnits(Money::kMaxUnits + 5).plus(Money::fromUnits(-10), &ok);
    QVERIFY(!ok);
    // The operators stop at the bound instead of wrapping to a negative amount.
    QVERIFY(top + Money::fromUnits(10000) > Money());
    QVERIFY(Money::min() - Money::fromUnits(10000) < Money());
    // max plus its own negation is zero, and ok stays set.
    QCOMPARE(top.plus(-top, &ok), Money());
    QVERIFY(ok);
    QCOMPARE(half.times(2, &ok), Money::max());
    QVERIFY(!ok);
    QCOMPARE(half.times(-2, &ok), Money::min());
    QVERIFY(!ok);
    // A huge or non-finite factor clamps to the bound and clears ok; for NaN and infinity only the
    // flag is checked.
    QCOMPARE(Money::fromString(QStringLiteral("1")).times(1e300, &ok), Money::max());
    QVERIFY(!ok);
    Money::fromString(QStringLiteral("1")).times(std::nan(""), &ok);
    QVERIFY(!ok);
    Money::fromString(QStringLiteral("1")).times(std::numeric_limits<double>::infinity(), &ok);
    QVERIFY(!ok);
    Money::fromUnits(Money::kMaxUnits + 1).times(0.5, &ok);
    QVERIFY(!ok);
    // Within range, times sets ok: 0.5 × 3 is exactly 1.5.
    QVERIFY(Money::fromString(QStringLiteral("0.5")).times(3, &ok) == Money::fromString(QStringLiteral("1.5")) && ok);
    // fromDouble refuses what lies past the range, 1e20 as well as 1e300, but takes the negative
    // end exactly, giving Money::min().
    Money::fromDouble(1e300, &ok);
    QVERIFY(!ok);
    Money::fromDouble(1e20, &ok);
    QVERIFY(!ok);
    QCOMPARE(Money::fromDouble(-99999999999.9999, &ok), Money::min());
    QVERIFY(ok);
}

void TestValues::quantityRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");
    // Quantities accept exponents, unlike Money, but keep the same limit of 99999999999.9999. They
    // refuse non-finite values, words and empty text, giving 0.0.
    QTest::newRow("plain") << "12" << true << 12.0;
    QTest::newRow("negative-decimal") << "-0.5" << true << -0.5;
    QTest::newRow("grouped") << "1,200.25" << true << 1200.25;
    QTest::newRow("exponent") << "1.5e-3" << true << 0.0015;
    QTest::newRow("largest") << "99999999999.9999" << true << 99999999999.9999;
    QTest::newRow("beyond") << "100000000000" << false << 0.0;
    QTest::newRow("far-beyond") << "1e20" << false << 0.0;
    QTest::newRow("nan") << "nan" << false << 0.0;
    QTest::newRow("NaN") << "NaN" << false << 0.0;
    QTest::newRow("inf") << "inf" << false << 0.0;
    QTest::newRow("Infinity") << "-Infinity" << false << 0.0;
    QTest::newRow("overflowing-double") << "1e400" << false << 0.0;
    QTest::newRow("word") << "十" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
}

void TestValues::quantityRange()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, value);
    // As in the money tests, ok starts at the opposite of the answer.
    bool ok = !valid;
    QCOMPARE(Quantity::fromString(text, &ok), value);
    QCOMPARE(ok, valid);
    // Every accepted value must also pass inRange.
    if (valid)
        QVERIFY(Quantity::inRange(value));
}

void TestValues::numberFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    // A format reads as follows: an optional currency prefix, a comma that turns on thousands
    // grouping, 0 before the point for the integer digit, 0 after it for each decimal always
    // shown, and # for each decimal shown only when it is not zero. A point with nothing after it
    // means no decimals, and the point is dropped when no decimals show.
    QTest::newRow("qty-optional-digits") << "0.##" << 12.5 << "12.5";
    QTest::newRow("qty-integer-no-point") << "0.##" << 12.0 << "12";
    // The double nearest 1.005 lies just below it, yet it formats as 1.01, which is the decimal
    // 1.005 rounded half up.
    QTest::newRow("qty-rounds") << "0.##" << 1.005 << "1.01";
    QTest::newRow("qty-zero-decimals") << "0." << 12.6 << "13";
    QTest::newRow("price-mandatory-and-optional") << "￥,0.00##" << 1234.5 << "￥1,234.50";
    QTest::newRow("price-four-decimals-shown") << "￥,0.00##" << 0.1234 << "￥0.1234";
    QTest::newRow("price-third-decimal") << "￥,0.00##" << 2.125 << "￥2.125";
    QTest::newRow("total-grouping-millions") << "￥,0.00" << 1234567.891 << "￥1,234,567.89";
    QTest::newRow("total-no-decimals") << "￥,0." << 1234.5 << "￥1,235";
    // The minus sign goes before the currency sign, and a value that rounds to zero loses its
    // sign.
    QTest::newRow("negative-sign-first") << "￥,0.00" << -1234.5 << "-￥1,234.50";
    QTest::newRow("negative-rounding-to-zero") << "0.##" << -0.001 << "0";
    QTest::newRow("small-value-keeps-zero") << "￥,0.00" << 0.0 << "￥0.00";
    QTest::newRow("no-grouping-without-comma") << "0.00" << 1234567.0 << "1234567.00";
}

void TestValues::numberFormats()
{
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(FormatFloat(format, value), expected);
    // Money goes the exact route and must agree.
    QCOMPARE(FormatFloat(format, Money::fromDouble(value)), expected);
}

// One test for the grids (sorting, formatting, totals) and the spreadsheet export (a number cell or
// a text cell).
void TestValues::whatCountsAsANumber_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("number");
    // The variant's type decides, not its content. The integer and floating types listed, a null
    // double and Money count as numbers; numeric text, bool, date and an invalid variant do not.
    QTest::newRow("int") << QVariant(int(-3)) << true;
    QTest::newRow("uint") << QVariant(uint(3)) << true;
    QTest::newRow("int64") << QVariant(qint64(1) << 40) << true;
    QTest::newRow("uint64") << QVariant(quint64(1) << 40) << true;
    QTest::newRow("double") << QVariant(1.5) << true;
    QTest::newRow("float") << QVariant(1.5f) << true;
    QTest::newRow("null-double") << QVariant(QMetaType::fromType<double>()) << true;
    QTest::newRow("money") << QVariant::fromValue(Money::fromString("12.34")) << true;
    QTest::newRow("decimal-text") << QVariant(QStringLiteral("12.34")) << false;
    QTest::newRow("bool") << QVariant(true) << false;
    QTest::newRow("date") << QVariant(QDate(2024, 1, 1)) << false;
    QTest::newRow("invalid") << QVariant() << false;
}

void TestValues::whatCountsAsANumber()
{
    QFETCH(QVariant, value);
    QFETCH(bool, number);
    QCOMPARE(IsNumber(value), number);
}

void TestValues::builtFormats_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("money");
    // Quantity formats have only optional decimals. Money formats always show up to two decimals
    // and make the rest optional, so four decimals give "￥,0.00##" and one gives "￥,0.0".
    QTest::newRow("0") << 0 << "0." << "￥,0.";
    QTest::newRow("1") << 1 << "0.#" << "￥,0.0";
    QTest::newRow("2") << 2 << "0.##" << "￥,0.00";
    QTest::newRow("4") << 4 << "0.####" << "￥,0.00##";
}

void TestValues::builtFormats()
{
    QFETCH(int, decimals);
    QFETCH(QString, qty);
    QFETCH(QString, money);
    const NumberFormats f = BuildNumberFormats(decimals, decimals, decimals);
    QCOMPARE(f.qty, qty);
    QCOMPARE(f.price, money);
    QCOMPARE(f.total, money);

    // The overload without arguments reads the decimals from the shared AppState and writes the
    // three format strings back into it. The values set here stay in the AppState for the tests
    // that run after this one.
    AppState& s = appState();
    s.QtyDecimals = 2;
    s.PriceDecimals = 4;
    s.TotalDecimals = 0;
    BuildNumberFormats();
    QCOMPARE(s.QtyFormat, QStringLiteral("0.##"));
    QCOMPARE(s.PriceFormat, QStringLiteral("￥,0.00##"));
    QCOMPARE(s.TotalFormat, QStringLiteral("￥,0."));
}

void TestValues::fieldFormats()
{
    // Single-letter formats make it plain which of the three formats each column received.
    const NumberFormats s{QStringLiteral("Q"), QStringLiteral("P"), QStringLiteral("T")};
    GridColumns cols(6);
    const char* names[] = {"F_Rate", "F_Price", "F_TotalPrice", "F_Amount", "F_Name", "F_cbPrice"};
    for (int i = 0; i < 6; ++i)
        cols[i].fieldName = QLatin1String(names[i]);
    // With kind 1, the F_Rate and F_Amount columns get the quantity format, F_Price gets the price
    // format, and F_TotalPrice and F_cbPrice get the total format. A column that matches no rule
    // keeps an empty format.
    ApplyFieldFormats(cols, 1, s);
    QCOMPARE(cols[0].displayFormat, QStringLiteral("Q"));
    QCOMPARE(cols[1].displayFormat, QStringLiteral("P"));
    QCOMPARE(cols[2].displayFormat, QStringLiteral("T")); // "totalprice" overrides "_price"
    QCOMPARE(cols[3].displayFormat, QStringLiteral("Q"));
    QCOMPARE(cols[4].displayFormat, QString());
    QCOMPARE(cols[5].displayFormat, QStringLiteral("T"));
    // Kind 3: "enterprice" matches "enter" first, then "enterpric" overrides.
    QCOMPARE(FieldFormatFor(3, QStringLiteral("F_EnterPrice"), QString(), s), QStringLiteral("T"));
    QCOMPARE(FieldFormatFor(3, QStringLiteral("F_Enter"), QString(), s), QStringLiteral("Q"));
    // When no rule of the kind matches, the format passed in comes back unchanged.
    QCOMPARE(FieldFormatFor(2, QStringLiteral("F_Amount"), QStringLiteral("keep"), s), QStringLiteral("keep"));
}

void TestValues::moneyInWords_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("words");
    // Digits are written as formal numerals, grouped by ten thousand and by hundred million. A
    // zero digit inside the integer part keeps its place word. A whole amount ends with 整, while
    // any cents spell both decimal places, including a zero one.
    QTest::newRow("zero") << "0" << "零元整";
    QTest::newRow("hundred-keeps-zero-digits") << "100.00" << "壹佰零拾零元整";
    QTest::newRow("jiao-and-fen") << "12.30" << "壹拾贰元叁角零分";
    QTest::newRow("fen-only") << "0.05" << "零元零角伍分";
    // The amount is first rounded to two decimals, half away from zero, so 1.005 gives 1.01.
    QTest::newRow("rounds-to-two-decimals") << "1.005" << "壹元零角壹分";
    QTest::newRow("large") << "123456789.12" << "壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元壹角贰分";
    QTest::newRow("hundred-billions") << "12345678901.00" << "壹佰贰拾叁亿肆仟伍佰陆拾柒万捌仟玖佰零拾壹元整";
    QTest::newRow("largest-money") << "99999999999.99" << "玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分";
    // A negative amount is written as its absolute value with a leading sign word.
    QTest::newRow("negative") << "-5.50" << "负伍元伍角零分";
}

void TestValues::moneyInWords()
{
    QFETCH(QString, amount);
    QFETCH(QString, words);
    QCOMPARE(MoneyInWords(Money::fromString(amount)), words);
}

void TestValues::pictureKind()
{
    // The extension decides, in any letter case: bmp gives 1, jpg or jpeg gives 2, gif gives 3,
    // and any other extension, or none, gives 0.
    QCOMPARE(PictureKind(QStringLiteral("a.BMP")), 1);
    QCOMPARE(PictureKind(QStringLiteral("/x/photo.JPEG")), 2);
    QCOMPARE(PictureKind(QStringLiteral("p.jpg")), 2);
    QCOMPARE(PictureKind(QStringLiteral("p.gif")), 3);
    QCOMPARE(PictureKind(QStringLiteral("p.png")), 0);
    QCOMPARE(PictureKind(QStringLiteral("noext")), 0);
}

void TestValues::iniDefaultsAndOverrides()
{
    QTemporaryDir dir;
    // No file at all: every default.
    IniFile none(dir.filePath(QStringLiteral("Config.ini")));
    QVERIFY(none.load());
    ConnectionSettings d = ConnectionSettings::fromIni(none);
    QCOMPARE(d.server, QStringLiteral("(Local)"));
    QCOMPARE(d.database, QStringLiteral("xsDepot"));
    QCOMPARE(d.password, QString());
    QCOMPARE(d.user, QStringLiteral("sa"));
    QCOMPARE(d.engine, Engine::Sqlite);
    QCOMPARE(none.readInteger(QStringLiteral("config"), QStringLiteral("ibak"), 0), 0);

    // Sections and keys in any letter case; values without the blanks around them.
    QFile f(dir.filePath(QStringLiteral("Config.ini")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // CRLF line ends, upper-case section and key names, and blanks around values must all read
    // back cleanly. The password keeps its ';' and its second '='.
    f.write("[DBCONN]\r\nSERVER=db1 \r\ndatabase=  shop\r\nPassWord=p;w=1\r\nDriver=Postgres\r\nPORT=5544\r\n"
            "[Config]\r\nibak=2\r\nCurOperCode=007\r\n");
    f.close();
    IniFile ini(f.fileName());
    QVERIFY(ini.load());
    ConnectionSettings s = ConnectionSettings::fromIni(ini);
    QCOMPARE(s.server, QStringLiteral("db1"));
    QCOMPARE(s.database, QStringLiteral("shop"));
    // problem stays empty because the driver name is a known one.
    QVERIFY(s.problem.isEmpty());
    QCOMPARE(s.password, QStringLiteral("p;w=1"));
    QCOMPARE(s.engine, Engine::Postgres);
    QCOMPARE(s.port, 5544);
    QCOMPARE(ini.readInteger(QStringLiteral("config"), QStringLiteral("IBAK")), 2);
    QCOMPARE(ini.readString(QStringLiteral("config"), QStringLiteral("curopercode")), QStringLiteral("007"));

    // A file that cannot be read is an error, not a silent default.
    QDir(dir.path()).mkdir(QStringLiteral("sub.ini"));
    IniFile broken(dir.filePath(QStringLiteral("sub.ini")));
    QVERIFY(!broken.load());
}

void TestValues::iniWriteKeepsOtherLines()
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("Config.ini")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The comment line, the blank line and the lower-case section name must all survive the
    // writes.
    f.write("; workstation 3\n[DBconn]\nDatabase=xsDepot\n\n[config]\nibak=1\n");
    f.close();
    IniFile ini(f.fileName());
    QVERIFY(ini.load());
    // Each write reaches the disk at once, since a second IniFile reading the file afresh sees all
    // three values. Section and key matching ignore letter case, and a section that does not exist
    // yet is added.
    QVERIFY(ini.writeString(QStringLiteral("Config"), QStringLiteral("CurOperCode"), QStringLiteral("001")));
    QVERIFY(ini.writeInteger(QStringLiteral("CONFIG"), QStringLiteral("IBAK"), 3));
    QVERIFY(ini.writeString(QStringLiteral("new"), QStringLiteral("k"), QStringLiteral("v")));
    IniFile again(f.fileName());
    QVERIFY(again.load());
    QCOMPARE(again.readString(QStringLiteral("config"), QStringLiteral("curopercode")), QStringLiteral("001"));
    QCOMPARE(again.readInteger(QStringLiteral("config"), QStringLiteral("ibak")), 3);
    QCOMPARE(again.readString(QStringLiteral("DBconn"), QStringLiteral("Database")), QStringLiteral("xsDepot"));
    QCOMPARE(again.readString(QStringLiteral("NEW"), QStringLiteral("K")), QStringLiteral("v"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The file still begins with the original comment and section line, in their original letter
    // case.
    QVERIFY(text.startsWith("; workstation 3\n[DBconn]"));
    QCOMPARE(text.count("ibak"), 1); // the existing key was rewritten, not added again
}

void TestValues::iniKeepsItsEncoding_data()
{
    QTest::addColumn<QByteArray>("codec");
    // prefix is the byte-order mark written by hand ahead of the encoded text, and eol is the line
    // ending used throughout.
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<QString>("eol");
    QTest::newRow("utf8") << QByteArray("UTF-8") << QByteArray() << QStringLiteral("\n");
    QTest::newRow("utf8-bom-crlf") << QByteArray("UTF-8") << QByteArray("\xEF\xBB\xBF") << QStringLiteral("\r\n");
    QTest::newRow("gb18030-crlf") << QByteArray("GB18030") << QByteArray() << QStringLiteral("\r\n");
    QTest::newRow("utf16le-bom") << QByteArray("UTF-16LE") << QByteArray("\xFF\xFE") << QStringLiteral("\r\n");
}

void TestValues::iniKeepsItsEncoding()
{
    QFETCH(QByteArray, codec);
    QFETCH(QByteArray, prefix);
    QFETCH(QString, eol);
    QStringEncoder enc(codec.constData());
    QVERIFY(enc.isValid());
    // Chinese in a comment, in a value and in the value written later makes any change of encoding
    // show up in the bytes.
    const QString original = QStringLiteral("; 三号工作站%1[DBconn]%1Database=销售库%1[Config]%1CurOperCode=001%1").arg(eol);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(prefix + QByteArray(enc.encode(original)));
    f.close();

    IniFile ini(path);
    // errorString explains a load failure in the test log.
    QVERIFY2(ini.load(), qPrintable(ini.errorString()));
    QCOMPARE(ini.readString(QStringLiteral("dbconn"), QStringLiteral("database")), QStringLiteral("销售库"));
    // The login writes the operator code back: nothing else may change, Chinese included.
    QVERIFY(ini.writeString(QStringLiteral("Config"), QStringLiteral("CurOperCode"), QStringLiteral("张三")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    f.close();
    const QString expected = QString(original).replace(QStringLiteral("CurOperCode=001"), QStringLiteral("CurOperCode=张三"));
    // A fresh encoder is used so the expected bytes start from the same state as the file's bytes
    // did.
    QStringEncoder enc2(codec.constData());
    // Byte equality proves that the encoding, the byte-order mark, the line endings and every
    // other line come back as they were.
    QCOMPARE(written, prefix + QByteArray(enc2.encode(expected)));
}

void TestValues::iniRefusals()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    // write replaces the whole file each time; bytes reads it back, or gives an empty array when
    // it cannot be opened.
    auto write = [&](const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    auto bytes = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    // Neither UTF-8 nor GB18030: refused, and never rewritten.
    const QByteArray garbled("[DBconn]\nDatabase=\x81\x20\xFF\n[Config]\nCurOperCode=001\n");
    write(garbled);
    IniFile bad(path);
    // A failed load keeps its reason in errorString, and a later write is refused, so the file
    // stays byte for byte as it was.
    QVERIFY(!bad.load());
    QVERIFY(!bad.errorString().isEmpty());
    QVERIFY(!bad.writeString(QStringLiteral("Config"), QStringLiteral("CurOperCode"), QStringLiteral("002")));
    QCOMPARE(bytes(), garbled);

    // An unknown driver is an error, not a quiet SQLite connection.
    write("[DBconn]\ndriver=mssql\nDatabase=xsDepot\n");
    IniFile unknown(path);
    QVERIFY(unknown.load());
    // fromIni does not fail for an unknown driver; it records a problem that names the driver, and
    // Database::open refuses with exactly that text.
    const ConnectionSettings s = ConnectionSettings::fromIni(unknown);
    QVERIFY(s.problem.contains(QStringLiteral("mssql")));
    Database db(s, dir.path(), QStringLiteral("tst-unknown-driver"));
    QVERIFY(!db.open());
    QCOMPARE(db.lastError(), s.problem);

    // A line break in a value would make a line of its own: refused, file unchanged.
    write("[DBconn]\nDatabase=xsDepot\n");
    IniFile ini(path);
    QVERIFY(ini.load());
    ConnectionSettings pg;
    pg.engine = Engine::Postgres;
    pg.password = QStringLiteral("abc\n[Config]");
    // writeToIni refuses the value, and nothing of the password reaches the file.
    QVERIFY(!pg.writeToIni(ini));
    QVERIFY(!bytes().contains("abc"));

    // A Config.ini that holds a password is readable by its owner only.
    pg.password = QStringLiteral("s3cret");
    // A value without a line break is written, and the file then gives no read or write access to
    // group or others.
    QVERIFY(pg.writeToIni(ini));
    QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    // The key is written in lower case, as password=.
    QVERIFY(bytes().contains("password=s3cret"));
}

void TestValues::connectionSettings()
{
    ConnectionSettings s;
    s.database = QStringLiteral("shop");
    // A bare database name becomes name.db in the given directory, while an absolute path is used
    // as it stands.
    QCOMPARE(s.sqliteFile(QStringLiteral("/opt/tarvo")), QStringLiteral("/opt/tarvo/shop.db"));
    s.database = QStringLiteral("/data/shop.sqlite");
    QCOMPARE(s.sqliteFile(QStringLiteral("/opt/tarvo")), QStringLiteral("/data/shop.sqlite"));
    s.engine = Engine::Postgres;
    s.password = QStringLiteral("secret");
    // With the default server, the PostgreSQL host is localhost, and describe leaves the password
    // out.
    QCOMPARE(s.pgHost(), QStringLiteral("localhost"));
    QVERIFY(!s.describe().contains(QStringLiteral("secret")));
}

void TestValues::sqlBuilderKeepsValuesWithClauses()
{
    Sql q(QStringLiteral("select * from t_goods where (1=1)"));
    // add appends the clause and its values together, so the values stay in the order of their
    // placeholders. The text is bound as given, quote and backslash included.
    q.add(QStringLiteral(" and F_Code like ?"), QStringLiteral("O'Brien\\%"));
    q.add(QStringLiteral(" and F_Flag = 0"));
    // A list binds one value per placeholder; the null QString here becomes the third value.
    q.add(QStringLiteral(" and F_Name in (?, ?)"), {QStringLiteral("a"), QString()});
    QCOMPARE(q.values().size(), 3);
    // The statement must carry exactly as many values as placeholders, here three.
    QCOMPARE(Sql::countPlaceholders(q.text()), 3);
    QCOMPARE(q.values().at(0).toString(), QStringLiteral("O'Brien\\%"));
    // A null text binds as '' (not NULL); SqlNull binds NULL; bool binds 0/1; dates as yyyy-MM-dd.
    QVERIFY(!q.values().at(2).isNull());
    QCOMPARE(q.values().at(2).toString(), QString(QLatin1String("")));
    QVERIFY(SqlValue(SqlNull{}).variant().isNull());
    QCOMPARE(SqlValue(true).variant().toInt(), 1);
    QCOMPARE(SqlValue(QDate(2024, 1, 5)).variant().toString(), QStringLiteral("2024-01-05"));
    // Question marks inside literals are not placeholders.
    QCOMPARE(Sql::countPlaceholders(QStringLiteral("select '?' where a = ?")), 1);
    // isIdentifier accepts a bare table name and refuses one followed by a semicolon and further
    // SQL.
    QVERIFY(Sql::isIdentifier(QStringLiteral("t_goods")));
    QVERIFY(!Sql::isIdentifier(QStringLiteral("t_goods; drop table x")));
}

void TestValues::counterIncrement_data()
{
    QTest::addColumn<QString>("counter");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("next");
    // The counter is a fixed-width decimal string, and the next value keeps that width with
    // leading zeros, carrying as usual. At all nines, which would need another digit, or with a
    // non-digit, the call returns false.
    QTest::newRow("zeros") << "000" << true << "001";
    QTest::newRow("carry") << "009" << true << "010";
    QTest::newRow("mid") << "004" << true << "005";
    QTest::newRow("highest-refused") << "999" << false << "";
    QTest::newRow("not-a-number") << "0a1" << false << "";
}

void TestValues::counterIncrement()
{
    QFETCH(QString, counter);
    QFETCH(bool, ok);
    QFETCH(QString, next);
    QString got;
    // got is compared only when the call succeeds.
    QCOMPARE(IncrementCounter(counter, &got), ok);
    if (ok)
        QCOMPARE(got, next);
}

void TestValues::categoryTreeAndPaths()
{
    // Rows come ordered by code, each level adding three digits to the code. Paths begin with two
    // backslashes and separate names with one.
    const QList<CategoryRow> rows = {
        {"001", "食品", "\\\\食品"},
        {"001001", "饮料", "\\\\食品\\饮料"},
        {"001001001", "果汁", "\\\\食品\\饮料\\果汁"},
        {"001002", "零食", "\\\\食品\\零食"},
        {"002", "日用", "\\\\日用"},
    };
    // Node 0 is the added root, named by the first argument and given the bare path of two
    // backslashes. The rows follow as nodes 1 to 5 in their order.
    const CategoryNodes t = BuildCategoryTree(QStringLiteral("商品类别"), rows);
    QCOMPARE(t.size(), 6);
    QCOMPARE(t[0].data.path, QStringLiteral("\\\\"));
    // Children lists hold node indices in row order: the root has 001 and 002, and 001 has 001001
    // and 001002.
    QCOMPARE(t[0].children, (QList<int>{1, 5}));
    QCOMPARE(t[1].children, (QList<int>{2, 4}));
    QCOMPARE(t[3].parent, 2);
    QCOMPARE(t[4].parent, 1); // shorter code: back up to the sibling of the same length
    QCOMPARE(t[5].parent, 0);
    // Levels count from the root at 0, so a nine-digit code is at level 3.
    QCOMPARE(t[3].level, 3);
    // The last argument picks how far up to go: 1 gives the node's own path and 2 its parent's,
    // which for node 1 is the root.
    QCOMPARE(NodePath(t, 3, 1), QStringLiteral("\\\\食品\\饮料\\果汁"));
    QCOMPARE(NodePath(t, 3, 2), QStringLiteral("\\\\食品\\饮料"));
    QCOMPARE(NodePath(t, 1, 1), QStringLiteral("\\\\食品"));
    QCOMPARE(NodePath(t, 1, 2), QStringLiteral("\\\\"));
    QCOMPARE(NodePath(t, 0, 1), QStringLiteral("\\\\"));
}

void TestValues::passwords()
{
    // SavePass returns an Argon2id hash string, and the plain text never appears in it.
    const QString h = SavePass(QStringLiteral(" pa ss "));
    QVERIFY(h.startsWith(QStringLiteral("$argon2id$")));
    QVERIFY(!h.contains(QStringLiteral("pa ss")));
    QVERIFY(VerifyPass(QStringLiteral(" pa ss "), h));
    QVERIFY(!VerifyPass(QStringLiteral("pa ss"), h)); // blanks are part of the password
    QVERIFY(!VerifyPass(QStringLiteral(" PA SS "), h));
    QVERIFY(SavePass(QStringLiteral("x")) != SavePass(QStringLiteral("x"))); // salted
    const QString empty = SavePass(QString());
    // An empty password still gets a real hash, which the empty input matches and "a" does not.
    QVERIFY(VerifyPass(QString(), empty));
    QVERIFY(!VerifyPass(QStringLiteral("a"), empty));
    QVERIFY(VerifyPass(QString(), QString()));
    QVERIFY(!VerifyPass(QStringLiteral("a"), QStringLiteral("a"))); // a clear-text column never matches
    const QString cn = SavePass(QStringLiteral("密码123"));
    QVERIFY(VerifyPass(QStringLiteral("密码123"), cn));

    // The login ignores blanks at both ends of the typed and of the stored password; the exact
    // check does not.
    QVERIFY(VerifyLoginPass(QStringLiteral("pa ss"), h));
    QVERIFY(VerifyLoginPass(QStringLiteral("  pa ss\t"), h));
    QVERIFY(!VerifyLoginPass(QStringLiteral("pass"), h));
    QVERIFY(VerifyLoginPass(QStringLiteral(" 密码123 "), cn)); // one hash serves both checks
    QVERIFY(!VerifyPass(QStringLiteral(" 密码123 "), cn));
    QVERIFY(VerifyLoginPass(QStringLiteral("   "), empty));   // the set-up program's empty password
    QVERIFY(!VerifyLoginPass(QStringLiteral("x"), empty));
    // An empty stored value accepts typed blanks once they are trimmed.
    QVERIFY(VerifyLoginPass(QStringLiteral(" "), QString()));
    QVERIFY(!VerifyLoginPass(QStringLiteral("a"), QStringLiteral("a")));
    // Both forms fit OperList.F_PassWord.
    QVERIFY(h.size() <= 255);
    // The stored form of " pa ss ", which has blanks at its ends, contains one '|', while that of
    // "密码123", which has none, contains no '|'.
    QCOMPARE(h.count(QLatin1Char('|')), 1);
    QCOMPARE(cn.count(QLatin1Char('|')), 0);
}

void TestValues::pinyinInitials_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initials");
    // Each Han character gives the first letter of its Mandarin reading. Latin letters and digits
    // are kept, folded to lower case and from full width to ASCII; anything else, blanks and
    // punctuation included, is skipped.
    QTest::newRow("cjk") << "笔记本" << "bjb";
    QTest::newRow("cjk-then-latin") << "笔记本A4" << "bjba4";
    QTest::newRow("latin-then-cjk") << "A4纸" << "a4z";
    QTest::newRow("upper-case-folded") << "HB铅笔" << "hbqb";
    QTest::newRow("full-width-letters-digits") << "Ａ４纸ｂ５" << "a4zb5";
    QTest::newRow("punctuation-and-blanks-skipped") << "笔记本（A4，80页） 蓝-色" << "bjba480yls";
    QTest::newRow("full-width-blank-skipped") << "铅\u3000笔" << "qb";
    // Readings that begin with a vowel, tone marks removed.
    QTest::newRow("vowel-readings") << "爱鹅偶一" << "aeoy";
    // 兙 has no Mandarin reading; kana, Hangul and signs have none either.
    QTest::newRow("no-reading-skipped") << "兙笔あ한€" << "b";
    // A character beyond the BMP takes two UTF-16 units, yet it still gives one letter.
    QTest::newRow("beyond-the-bmp") << "\U00020000本" << "hb";
    QTest::newRow("latin-with-accents-skipped") << "Café咖啡" << "cafkf";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("signs-only") << "（）—…" << "";
}

void TestValues::pinyinInitials()
{
    QFETCH(QString, name);
    QFETCH(QString, initials);
    QCOMPARE(PinyinInitials::of(name), initials);
    // At most one letter per character keeps the result no longer than the name.
    QVERIFY(PinyinInitials::of(name).size() <= name.size()); // fits the name's column
}

void TestValues::pinyinSearchKey_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("key");
    // Typed text becomes a key only if, once trimmed, lowered and folded from full width, it holds
    // letters and digits alone. Anything else gives an empty key, as Han text, inner blanks and
    // wildcards show.
    QTest::newRow("letters") << "bjb" << "bjb";
    QTest::newRow("upper-case-and-blanks-around") << " BJb " << "bjb";
    QTest::newRow("letters-and-digits") << "a4z" << "a4z";
    QTest::newRow("full-width") << "ｂｊＢ４" << "bjb4";
    QTest::newRow("han-is-no-key") << "笔记" << "";
    QTest::newRow("blank-inside-is-no-key") << "bj b" << "";
    QTest::newRow("wildcard-is-no-key") << "bj%" << "";
    QTest::newRow("empty") << "" << "";
}

void TestValues::pinyinSearchKey()
{
    QFETCH(QString, typed);
    QFETCH(QString, key);
    QCOMPARE(PinyinInitials::searchKey(typed), key);
}

void TestValues::pinyinVariants_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("variants"); // the first as of() gives it, the others in any order
    QTest::newRow("one-reading") << "笔记本" << QStringList{"bjb"};
    // Each polyphonic character multiplies the variants by its number of distinct initials: 长
    // gives z or c and 重 gives z, c or t, so 长重 gives six.
    QTest::newRow("chang-or-zhang") << "长沙" << QStringList{"zs", "cs"};
    QTest::newRow("zhong-chong-tong") << "重庆" << QStringList{"zq", "cq", "tq"};
    QTest::newRow("sha-or-xia") << "厦门" << QStringList{"sm", "xm"};
    QTest::newRow("two-polyphonic") << "长重" << QStringList{"zz", "cz", "zc", "cc", "zt", "ct"};
    QTest::newRow("letters-and-signs-kept-as-of") << "A4-长" << QStringList{"a4z", "a4c"};
    // Equal strings are not repeated: 行行 gives exactly the four combinations of x and h.
    QTest::newRow("readings-of-one-letter-count-once") << "行行" << QStringList{"xx", "hx", "xh", "hh"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("signs-only") << "（）—…" << QStringList{};
    // Five characters of two readings: 32 strings, of which the 16 that vary the first four are
    // kept and the fifth is read its first way.
    QStringList sixteen;
    // Bit b of m picks c or z for the b-th character, so m = 0 gives zzzzz, the same as of().
    for (int m = 0; m < 16; ++m) {
        QString v;
        for (int b = 0; b < 4; ++b)
            v += (m & (1 << b)) ? QLatin1Char('c') : QLatin1Char('z');
        sixteen << v + QLatin1Char('z');
    }
    QTest::newRow("at-most-sixteen") << "长长长长长" << sixteen;
}

void TestValues::pinyinVariants()
{
    QFETCH(QString, name);
    QFETCH(QStringList, variants);
    // got is sorted only after its first entry is checked, because order matters only for that
    // entry.
    QStringList got = PinyinInitials::variants(name);
    // MaxVariants bounds the list; the last row shows it holding sixteen.
    QVERIFY(got.size() <= PinyinInitials::MaxVariants);
    // value(0) gives an empty string on an empty list, so the empty rows compare "" with the ""
    // from of().
    QCOMPARE(got.value(0), PinyinInitials::of(name));
    QCOMPARE(got.value(0), variants.value(0));
    got.sort();
    variants.sort();
    QCOMPARE(got, variants);
}

// QTEST_GUILESS_MAIN builds a main that runs the tests without a GUI application. The moc include
// is needed because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestValues)
#include "tst_values.moc"
