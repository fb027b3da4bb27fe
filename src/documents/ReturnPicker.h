#pragma once

#include "DocumentStore.h"
#include "Money.h"
#include "Sql.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class Database;
class Dialect;

// What the return picker's list of sales outs filters on. Texts as typed: a blank text adds no
// condition, and '%', '_' and '\' typed match themselves.
struct ReturnHeaderFilter
{
    QString client;  // contained (trimmed)
    QString oldCode; // 原始单号 contained
    QString empName; // handler: prefix
    // Document date (F_MakeDate) bounds, both inclusive; nullopt (an unticked box): no bound.
    std::optional<QDate> from;
    std::optional<QDate> to;
};

// What the picker's line list of one sales out filters on.
struct ReturnLineFilter
{
    QString goodsCode; // prefix
    QString goodsName; // contained
    QString category;  // a category path: the category and those below it; empty or the root: all
    QString jhCode;    // order code contained (trimmed)
};

// One line of a sales out as the picker offers it: a row of the work table tempDdGood.
struct SalesLineOffer
{
    QString saleCode; // F_oldcode: the sales-out document
    QString jhCode;
    QString goodCode;
    QString goodName;
    QString type;
    QString spec;
    QString unit;
    double amount = 0;
    Money price;
    double rate = 1;
    Money total;

    // From a row read by field name (a grid row or a query record); names as the work table has them.
    static SalesLineOffer fromFields(const std::function<QVariant(const QString&)>& value);
    // Equal in every column, as far as the two sides can tell (quantities to a millionth of a unit).
    bool sameAs(const SalesLineOffer& other) const;
    // The return line made from it: the order code, goods, price and the full quantity kept, the
    // factor 1 whatever the sale's was (a return is priced at the full unit price); the editor
    // computes the amount.
    DocumentLine toReturnLine() const;
};

// The data side of the return picker. The lines of the sales outs are copied into the work table
// tempDdGood (private to this connection), one document at a time as the operator first looks at
// it; a line taken singly is removed there, so it is not offered again while the picker is open.
// Nothing here writes a document.
class ReturnPicker
{
public:
    explicit ReturnPicker(Database& db) : m_db(db) {}

    // Empties the work table: each time the picker opens.
    bool start();

    // The sales outs (F_Flag -2) that meet the filter, in the order they were made (F_date, code).
    static Sql headersQuery(const ReturnHeaderFilter& filter, const Dialect* dialect = nullptr);

    // Copies the lines of this sales out into the work table, unless they are there already since
    // start(): lines taken stay taken. False on a database failure (lastError()).
    bool fillLines(const QString& saleCode);
    // The lines of one sales out still offered, by goods code. fillLines first.
    static Sql linesQuery(const QString& saleCode, const ReturnLineFilter& filter, const Dialect* dialect = nullptr);
    // The same read here (整单); *ok false on a database failure.
    QList<SalesLineOffer> lines(const QString& saleCode, const ReturnLineFilter& filter, bool* ok = nullptr);

    // Takes one row equal to `line` off the work table (one only, when the sale holds identical
    // lines). False when none was there or the database failed (lastError() is then set).
    bool removeLine(const SalesLineOffer& line);

    // The handler box's names: the enabled employees.
    static Sql handlerNamesQuery();

    QString lastError() const { return m_error; }

private:
    bool fail();
    QList<SalesLineOffer> read(const Sql& sql, bool* ok);

    Database& m_db;
    QSet<QString> m_filled; // sales-out codes whose lines are in the work table
    QString m_error;
};
