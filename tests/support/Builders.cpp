/*
 * Builds test rows column by column and writes each one as a single parameterized INSERT into the
 * test database, failing the running QtTest test on error. Row keeps the ordered column/value
 * pairs; the typed builders preset the columns a new row needs and forward their setters to a Row.
 * Goods and Client also store name initials once their row exists, and Role adds one PartLimit row
 * per granted code after its PartList row. GoodsOf and ClientOf create only the goods and clients
 * that are not already in the database.
 */
#include "Builders.h"

#include "Passwords.h"
#include "NameInitials.h"
#include "Sql.h"
#include "TestDb.h"

namespace Build {

// Column names match case-insensitively, so a later set of an existing column replaces the value
// in place and keeps the first spelling and position; only an unseen column is appended. This is
// how disabled() overrides a constructor default such as F_Flag 0.
Row& Row::set(const QString& column, const SqlValue& value)
{
    for (auto& v : m_values)
        if (v.first.compare(column, Qt::CaseInsensitive) == 0) {
            v.second = value;
            return *this;
        }
    m_values.append({column, value});
    return *this;
}

qint64 Row::insert(Database* db) const
{
    Database& into = db ? *db : TestDb::db();
    QStringList columns;
    for (const auto& v : m_values)
        columns << v.first;
    // Table and column names go into the SQL text as given, while values are bound. For example,
    // F_Code and F_Name on t_goods give "insert into t_goods(F_Code, F_Name) values (?, ?)".
    Sql sql(QStringLiteral("insert into ") + m_table + QLatin1Char('(') + columns.join(QStringLiteral(", ")) +
            QStringLiteral(") values ("));
    for (qsizetype i = 0; i < m_values.size(); ++i)
        sql.add(i == 0 ? QStringLiteral("?") : QStringLiteral(", ?"), m_values.at(i).second);
    sql.add(QStringLiteral(")"));
    const qint64 id = into.insertReturningId(sql);
    // qFail marks the test failed but does not return from this function, so the negative id still
    // reaches the caller.
    if (id < 0)
        QTest::qFail(qPrintable(QStringLiteral("insert into %1 failed: %2").arg(m_table, into.lastError())),
                     __FILE__, __LINE__);
    return id;
}

namespace {

// Initials are stored for the new id only when the insert succeeded, so a failed row gets no
// initials record.
qint64 insertNamed(const Row& row, const QString& table, const QString& name)
{
    const qint64 id = row.insert();
    QString error;
    if (id >= 0 && !NameInitials::Store(TestDb::db(), table, {{id, name}}, &error))
        QTest::qFail(qPrintable(QStringLiteral("initials of %1 not written: %2").arg(name, error)), __FILE__, __LINE__);
    return id;
}

} // namespace

Goods::Goods(const QString& code, const QString& name) : m_name(name)
{
    m_row.set(QStringLiteral("F_Code"), code).set(QStringLiteral("F_Name"), name);
}

qint64 Goods::insert() const
{
    return insertNamed(m_row, QStringLiteral("t_goods"), m_name);
}

Goods& Goods::set(const char* column, const SqlValue& v)
{
    m_row.set(QLatin1String(column), v);
    return *this;
}

Client::Client(const QString& code, const QString& name) : m_name(name)
{
    m_row.set(QStringLiteral("F_Code"), code).set(QStringLiteral("F_Name"), name);
}

qint64 Client::insert() const
{
    return insertNamed(m_row, QStringLiteral("t_client"), m_name);
}

Client& Client::set(const char* column, const SqlValue& v)
{
    m_row.set(QLatin1String(column), v);
    return *this;
}

Role::Role(const QString& code, const QString& name) : m_code(code)
{
    // F_Flag starts at 0, so a role is enabled unless disabled() replaces it.
    m_row.set(QStringLiteral("F_Code"), code).set(QStringLiteral("F_Name"), name).set(QStringLiteral("F_Flag"), 0);
}

Role& Role::granting(const QStringList& codes)
{
    m_codes += codes;
    return *this;
}

Role& Role::disabled(bool on)
{
    m_row.set(QStringLiteral("F_Flag"), on ? 1 : 0);
    return *this;
}

void Role::insert() const
{
    // The PartList row goes first, then one PartLimit row per granted code. granting() appends, so
    // a code given twice yields two PartLimit rows.
    m_row.insert();
    for (const QString& c : m_codes)
        Row(QStringLiteral("PartLimit")).set(QStringLiteral("F_PartCode"), m_code).set(QStringLiteral("F_LmtCode"), c).insert();
}

Operator::Operator(const QString& code, const QString& name)
{
    // F_PassWord starts as an empty string rather than NULL.
    m_row.set(QStringLiteral("F_Code"), code).set(QStringLiteral("F_Name"), name).set(QStringLiteral("F_PassWord"), QString());
}

Operator& Operator::role(const QString& roleCode)
{
    m_row.set(QStringLiteral("F_PartCode"), roleCode);
    return *this;
}

Operator& Operator::password(const QString& plain)
{
    m_row.set(QStringLiteral("F_PassWord"), SavePass(plain));
    return *this;
}

Operator& Operator::storedPassword(const QString& hash)
{
    m_row.set(QStringLiteral("F_PassWord"), hash);
    return *this;
}

Operator& Operator::disabled(bool on)
{
    m_row.set(QStringLiteral("F_Flag"), on ? 1 : 0);
    return *this;
}

DocHeader::DocHeader(DocKind kind, const QString& code)
    : m_kind(documentKind(kind)), m_row(m_kind.headerTable)
{
    m_row.set(QStringLiteral("F_Code"), code).set(QStringLiteral("F_Flag"), m_kind.flag);
}

DocHeader& DocHeader::kindOperFlag()
{
    return operFlag(m_kind.operFlag);
}

DocHeader& DocHeader::set(const char* column, const SqlValue& v)
{
    m_row.set(QLatin1String(column), v);
    return *this;
}

DocLine::DocLine(DocKind kind, const QString& docCode) : m_row(documentKind(kind).lineTable)
{
    m_row.set(QStringLiteral("F_Code"), docCode);
}

DocLine& DocLine::set(const char* column, const SqlValue& v)
{
    m_row.set(QLatin1String(column), v);
    return *this;
}

DocOperator Administrator()
{
    DocOperator op;
    op.code = QStringLiteral("000");
    op.name = QStringLiteral("系统管理员");
    op.canNew = op.canEdit = op.canDelete = op.canCheck = op.canSet = true;
    return op;
}

void GoodsOf(const QList<DocumentLine>& lines)
{
    for (const DocumentLine& l : lines) {
        // Blank codes are skipped. The existence check runs per line, so a code repeated in a
        // later line finds the row the first line inserted, and the first line's name, category,
        // spec and unit stay.
        const QString code = l.goodCode.trimmed();
        if (!code.isEmpty() &&
            !TestDb::scalar(Sql(QStringLiteral("select count(*) from t_goods where F_Code = ?"), {code})).toInt())
            Goods(code, l.goodName).category(l.type).spec(l.spec).unit(l.unit).insert();
    }
}

void ClientOf(const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty() || TestDb::scalar(Sql(QStringLiteral("select count(*) from t_client where F_Name = ?"), {n})).toInt())
        return;
    // The made-up code is "AUTO" plus the client count plus one: with two clients it is AUTO3.
    const int next = TestDb::scalar(Sql(QStringLiteral("select count(*) from t_client"))).toInt() + 1;
    Client(QStringLiteral("AUTO%1").arg(next), n).insert();
}

} // namespace Build
