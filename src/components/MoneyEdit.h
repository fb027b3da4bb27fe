#pragma once

#include "Money.h"

#include <QLineEdit>

// The entry box of an amount, a price or a quantity. Without the focus it shows the value in its
// display format ("￥1,234.50", the configured decimals); entering it shows the plain number with
// all of it selected, so that whatever is typed replaces the value (a click anywhere in the box
// selects it too). Leaving it (or Enter) takes the typed number, rounded half away from zero to the
// format's decimals; a text that is not a number gives the value back unchanged and says so, naming
// the box by its label. A value set from the program is kept exactly until the operator types a
// new one.
class MoneyEdit : public QLineEdit
{
    Q_OBJECT
public:
    enum class Kind { Money, Quantity };

    explicit MoneyEdit(QWidget* parent = nullptr, Kind kind = Kind::Money);

    Kind kind() const { return m_kind; }
    // The display format (NumberFormat's picture language); its decimals are those kept.
    void setFormat(const QString& format);
    QString format() const { return m_format; }
    int decimals() const;

    // The value, including what is being typed.
    Money value() const;
    void setValue(Money value);
    double quantity() const;
    void setQuantity(double value);

Q_SIGNALS:
    // The operator changed the value (on leaving the box or Enter).
    void valueEdited();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The typed text as a value of the box's kind; false when it is not a number.
    bool parse(const QString& text, Money* money, double* quantity) const;
    void commit();
    // The box's name for a message: its label's text, without blanks and colon.
    QString caption() const;
    void showFormatted();
    QString plainText() const;

    Kind m_kind;
    QString m_format;
    Money m_money;
    double m_quantity = 0;
    bool m_typed = false;        // the operator typed since entering
    bool m_selectOnPress = false; // the focus came with this mouse press
};
