/*
 * Builds a statement as fixed text plus the values for its '?' placeholders, appended together; in
 * debug builds each constructor and add() asserts that a piece's placeholder count equals the
 * values it brings, and static helpers prepare the few texts that go into the SQL itself.
 */
#include "Sql.h"

#include <QRegularExpression>

Sql::Sql(const QString& text, std::initializer_list<SqlValue> values) : m_text(text)
{
    for (const SqlValue& v : values)
        m_values.append(v.variant());
    Q_ASSERT_X(countPlaceholders(m_text) == m_values.size(), "Sql", qPrintable(m_text));
}

Sql& Sql::add(const QString& piece)
{
    Q_ASSERT_X(countPlaceholders(piece) == 0, "Sql::add", qPrintable(piece));
    m_text += piece;
    return *this;
}

Sql& Sql::add(const QString& piece, std::initializer_list<SqlValue> values)
{
    Q_ASSERT_X(countPlaceholders(piece) == int(values.size()), "Sql::add", qPrintable(piece));
    m_text += piece;
    for (const SqlValue& v : values)
        m_values.append(v.variant());
    return *this;
}

Sql& Sql::add(const Sql& other)
{
    m_text += other.m_text;
    m_values += other.m_values;
    return *this;
}

// Appends a value with no placeholder check, for a '?' already in the text.
Sql& Sql::bind(const SqlValue& value)
{
    m_values.append(value.variant());
    return *this;
}

int Sql::countPlaceholders(const QString& text)
{
    int n = 0;
    bool inQuote = false;
    for (QChar c : text) {
        // A doubled quote toggles twice and stays inside the literal, so "a = ? and b = 'x?'"
        // counts 1.
        if (c == QLatin1Char('\''))
            inQuote = !inQuote;
        else if (!inQuote && c == QLatin1Char('?'))
            ++n;
    }
    return n;
}

QString Sql::quoteLiteral(const QString& s)
{
    QString r = s;
    // "it's" becomes 'it''s'.
    r.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

bool Sql::isIdentifier(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(s).hasMatch();
}

QString Sql::likeLiteral(const QString& s)
{
    QString r;
    r.reserve(s.size() + 4);
    for (QChar c : s) {
        // "10%_a" becomes "10\%\_a", matching LikeEscape.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            r += QLatin1Char('\\');
        r += c;
    }
    return r;
}
