#include "MoneyEdit.h"

#include "Messages.h"
#include "ShowMess.h"
#include "NumberFormat.h"

#include <QFocusEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <cmath>

MoneyEdit::MoneyEdit(QWidget* parent, Kind kind) : QLineEdit(parent), m_kind(kind)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // What may be typed: a sign, at most 11 digits (grouping commas among them), one point and at
    // most 4 decimals (a quantity: 6): nothing beyond ±99,999,999,999.9999, the range both engines
    // keep exactly, can be entered. The formatted text shown without the focus is set by the
    // program and is not checked.
    const QString decimals = kind == Kind::Money ? QStringLiteral("4") : QStringLiteral("6");
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[-+]?,*(?:[0-9],*){0,11}(?:\\.[0-9]{0,%1})?").arg(decimals)), this));
    connect(this, &QLineEdit::textEdited, this, [this] { m_typed = true; });
    connect(this, &QLineEdit::returnPressed, this, [this] { commit(); });
    showFormatted();
}

void MoneyEdit::setFormat(const QString& format)
{
    m_format = format;
    if (!hasFocus())
        showFormatted();
}

int MoneyEdit::decimals() const
{
    return FormatDecimals(m_format);
}

bool MoneyEdit::parse(const QString& text, Money* money, double* quantity) const
{
    QString t = text.trimmed();
    if (t.isEmpty())
        t = QStringLiteral("0");
    bool ok = false;
    if (m_kind == Kind::Money) {
        const Money m = Money::fromString(t, &ok);
        if (ok)
            *money = m.rounded(decimals());
        return ok;
    }
    bool grouped = false;
    const double d = NumberText::withoutGrouping(t.remove(QChar(0xFFE5)), &grouped).toDouble(&ok);
    if (!grouped || !ok || !Quantity::inRange(d))
        return false;
    *quantity = QString::number(d, 'f', decimals()).toDouble();
    return true;
}

Money MoneyEdit::value() const
{
    Money m = m_money;
    double q = 0;
    if (m_typed && m_kind == Kind::Money)
        parse(text(), &m, &q);
    return m;
}

void MoneyEdit::setValue(Money value)
{
    m_money = value;
    m_quantity = value.toDouble();
    m_typed = false;
    if (hasFocus()) {
        setText(plainText());
        selectAll();
    } else {
        showFormatted();
    }
}

double MoneyEdit::quantity() const
{
    Money m;
    double q = m_quantity;
    if (m_typed && m_kind == Kind::Quantity)
        parse(text(), &m, &q);
    return q;
}

void MoneyEdit::setQuantity(double value)
{
    m_quantity = std::isfinite(value) ? value : 0;
    m_money = Money::fromDouble(m_quantity);
    m_typed = false;
    if (hasFocus()) {
        setText(plainText());
        selectAll();
    } else {
        showFormatted();
    }
}

QString MoneyEdit::plainText() const
{
    const int d = decimals();
    if (m_kind == Kind::Money)
        return m_money.rounded(d) == m_money ? m_money.toString(d) : m_money.toString(4);
    return QString::number(m_quantity, 'f', qMax(0, d));
}

void MoneyEdit::showFormatted()
{
    if (m_format.isEmpty())
        setText(plainText());
    else
        setText(m_kind == Kind::Money ? FormatFloat(m_format, m_money) : FormatFloat(m_format, m_quantity));
}

QString MoneyEdit::caption() const
{
    // The label the form put beside the box.
    if (QWidget* w = window())
        for (const QLabel* l : w->findChildren<QLabel*>())
            if (l->buddy() == this) {
                QString t = l->text();
                return t.remove(QLatin1Char(' ')).remove(QChar(0xFF1A)).remove(QLatin1Char(':')).remove(QLatin1Char('&'));
            }
    return QStringLiteral("数值");
}

void MoneyEdit::commit()
{
    if (!m_typed)
        return;
    m_typed = false;
    Money m;
    double q = 0;
    if (!parse(text(), &m, &q)) {
        // Not a number (what the box lets through that is none: commas that are no thousands
        // grouping, "1,5"): the value stays as it was, and the operator is told why.
        const QString typed = text().trimmed();
        if (hasFocus()) {
            setText(plainText());
            selectAll();
        }
        ShowMess(QStringLiteral("“%1”不是有效的数字：%2%3")
                     .arg(caption(), typed,
                          typed.contains(QLatin1Char(',')) ? QStringLiteral("（逗号只能作千位分隔符，如 1,234.5）") : QString()),
                 MessWarning);
        return;
    }
    if (m_kind == Kind::Money) {
        m_money = m;
        m_quantity = m.toDouble();
    } else {
        m_quantity = q;
        m_money = Money::fromDouble(q);
    }
    if (hasFocus())
        setText(plainText());
    emit valueEdited();
}

void MoneyEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return; // the box had the focus already: its text is being edited
    setText(plainText());
    m_typed = false;
    selectAll();
    // A click moves the cursor after the focus arrived; the press selects everything again.
    m_selectOnPress = event->reason() == Qt::MouseFocusReason;
}

void MoneyEdit::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    if (m_selectOnPress) {
        m_selectOnPress = false;
        selectAll();
    }
}

void MoneyEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    m_selectOnPress = false;
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    commit();
    showFormatted();
}
