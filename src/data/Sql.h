#pragma once

#include "Money.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <initializer_list>

// A value bound into a statement. Conversions here make both engines store the same thing:
// a null QString becomes '' (not NULL), a bool becomes 0/1. Money stays Money: Database binds it the
// way its engine keeps it exact (Dialect::moneyValue).
// SqlNull binds a real NULL.
struct SqlNull {};

class SqlValue
{
public:
    SqlValue(const QString& s) : m_v(s.isNull() ? QString(QLatin1String("")) : s) {}
    SqlValue(const char* s) : SqlValue(QString::fromUtf8(s)) {}
    SqlValue(QLatin1String s) : SqlValue(QString(s)) {}
    SqlValue(int v) : m_v(v) {}
    SqlValue(qint64 v) : m_v(v) {}
    SqlValue(long v) : m_v(qint64(v)) {}
    SqlValue(uint v) : m_v(qint64(v)) {}
    SqlValue(double v) : m_v(v) {}
    SqlValue(bool v) : m_v(v ? 1 : 0) {}
    SqlValue(const QDate& d) : m_v(d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant()) {}
    SqlValue(Money m) : m_v(m.toVariant()) {}
    SqlValue(const QByteArray& b) : m_v(b) {}
    SqlValue(SqlNull) : m_v() {}
    // An already prepared variant (from a dataset being copied, for example); passed on unchanged.
    static SqlValue raw(const QVariant& v) { SqlValue s(SqlNull{}); s.m_v = v; return s; }

    const QVariant& variant() const { return m_v; }

private:
    QVariant m_v;
};

// A statement under construction: fixed SQL text together with the values bound to its '?'
// placeholders, in order. A clause and its value are appended in one call, so the two cannot drift
// apart; no value from a person or a file is ever written into the text.
//
//   Sql q("select F_Name from t_goods where 1=1");
//   q.add(" and F_Code like ?", code + "%");
//   if (hideDisabled) q.add(" and (F_Flag = 0 or F_Flag is null)");
class Sql
{
public:
    Sql() = default;
    Sql(const char* text) : m_text(QString::fromUtf8(text)) {}
    Sql(const QString& text) : m_text(text) {}
    Sql(const QString& text, std::initializer_list<SqlValue> values);

    // Appends fixed text (no placeholders of its own).
    Sql& add(const QString& piece);
    // Appends a piece holding placeholders and the values for them.
    Sql& add(const QString& piece, std::initializer_list<SqlValue> values);
    Sql& add(const QString& piece, const SqlValue& value) { return add(piece, {value}); }
    // Appends another statement piece with its values.
    Sql& add(const Sql& other);
    Sql& bind(const SqlValue& value);

    const QString& text() const { return m_text; }
    const QVariantList& values() const { return m_values; }
    bool isEmpty() const { return m_text.trimmed().isEmpty(); }

    // Number of '?' placeholders outside quoted literals; equal to values().size() for a sound statement.
    static int countPlaceholders(const QString& text);

    // Doubles embedded single quotes, for the few places where a text must be written into a
    // literal that is not part of a statement with placeholders (never used for WHERE values).
    static QString quoteLiteral(const QString& s);
    // True for a plain identifier (table or column name): letters, digits and '_' only.
    static bool isIdentifier(const QString& s);

    // LIKE with a value taken as itself: likeLiteral() puts '\' before '\', '%' and '_', and the
    // clause says so with LikeEscape ("F_Type like ? escape '\'"). Both engines then read the
    // pattern alike; without it PostgreSQL takes every backslash of a category path as an escape.
    //   q.add(" and F_Code like ?" + Sql::LikeEscape, Sql::likeLiteral(code) + "%");
    static QString likeLiteral(const QString& s);
    static inline const QString LikeEscape = QStringLiteral(" escape '\\'");

private:
    QString m_text;
    QVariantList m_values;
};
