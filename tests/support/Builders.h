#pragma once

#include "DocumentKinds.h"
#include "DocumentStore.h"
#include "Money.h"
#include "Sql.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

// Small builders for the master rows tests need, instead of hand-written INSERTs: each names only
// what a test cares about, the rest stays as a new row would have it (NULL or the column default).
// insert() writes the row into the current test database (TestDb) and fails the test on error.
//
//   Build::Goods("A1", "甲").category("\\饮料").enterPrice(10).insert();
//   Build::Client("K1", "甲公司").disabled().insert();
//   Build::Role("R1", "销售员").granting({"301", "302"}).insert();
//   Build::Operator("u1", "张三").role("R1").password("pw").insert();
//   Build::DocHeader(DocKind::SalesOut, "XSD1").client("甲").made(day).total(30).insert();
//   Build::DocLine(DocKind::SalesOut, "XSD1").goods("G1", "苹果").amount(3).price(10).insert();
namespace Build {

// The columns and values of one row, in the order they were set.
class Row
{
public:
    explicit Row(const QString& table) : m_table(table) {}
    Row& set(const QString& column, const SqlValue& value);
    // Writes the row (through db, the test database when none is given); returns its F_ID.
    qint64 insert(Database* db = nullptr) const;

private:
    QString m_table;
    QList<QPair<QString, SqlValue>> m_values;
};

class Goods
{
public:
    Goods(const QString& code, const QString& name);
    Goods& category(const QString& path) { return set("F_Type", path); }
    Goods& spec(const QString& spec) { return set("F_Spec", spec); }
    Goods& unit(const QString& unit) { return set("F_Unit", unit); }
    Goods& enterPrice(const Money& price) { return set("F_EnterPrice", price); }
    Goods& openingAmount(double amount) { return set("F_begAmount", amount); }
    Goods& mem(const QString& mem) { return set("F_Mem", mem); }
    Goods& disabled(bool on = true) { return set("F_Flag", on ? 1 : 0); }
    // Writes the row with its name's initials, as the editors do (NameInitials::Store).
    qint64 insert() const;

private:
    Goods& set(const char* column, const SqlValue& v);
    Row m_row{QStringLiteral("t_goods")};
    QString m_name;
};

class Client
{
public:
    Client(const QString& code, const QString& name);
    Client& type(const QString& type) { return set("F_Type", type); }
    Client& owing(const Money& opening) { return set("F_BegPrice", opening); }
    // F_useFlag 1 (disabled) or 0; not called, the flag stays NULL, which counts as active.
    Client& disabled(bool on = true) { return set("F_useFlag", on ? 1 : 0); }
    // Writes the row with its name's initials, as the editors do (NameInitials::Store).
    qint64 insert() const;

private:
    Client& set(const char* column, const SqlValue& v);
    Row m_row{QStringLiteral("t_client")};
    QString m_name;
};

// A role with the permission codes it grants (PartList and its PartLimit rows).
class Role
{
public:
    Role(const QString& code, const QString& name);
    Role& granting(const QStringList& codes);
    Role& disabled(bool on = true);
    void insert() const;

private:
    QString m_code;
    Row m_row{QStringLiteral("PartList")};
    QStringList m_codes;
};

// An operator; the password is stored as the program stores it (hashed), empty by default.
class Operator
{
public:
    Operator(const QString& code, const QString& name);
    Operator& role(const QString& roleCode);
    Operator& password(const QString& plain);
    // A password already hashed (SavePass is slow on purpose: tests hash once and reuse it).
    Operator& storedPassword(const QString& hash);
    Operator& disabled(bool on = true);
    qint64 insert() const { return m_row.insert(); }

private:
    Row m_row{QStringLiteral("OperList")};
};

// A document's header row in its kind's header table, as a test writes it without the store (no
// checks, no totals computed, no code numbering): F_Code and the kind's F_Flag, and what is named.
class DocHeader
{
public:
    DocHeader(DocKind kind, const QString& code);
    DocHeader& operFlag(int flag) { return set("F_OperFlag", flag); }
    // F_OperFlag as the kind writes it.
    DocHeader& kindOperFlag();
    DocHeader& client(const QString& client) { return set("F_Client", client); }
    DocHeader& made(const SqlValue& day) { return set("F_MakeDate", day); }  // F_MakeDate
    DocHeader& dated(const SqlValue& day) { return set("F_date", day); }     // F_date, the day it is listed under
    DocHeader& total(const SqlValue& total) { return set("F_TotalPrice", total); }
    DocHeader& depot(const QString& depot) { return set("F_Depot", depot); }
    DocHeader& empName(const QString& name) { return set("F_EmpName", name); }
    DocHeader& oldCode(const QString& code) { return set("F_OldCode", code); }
    DocHeader& checked(const SqlValue& flag = 1) { return set("F_CheckFlag", flag); }
    // Any other column.
    DocHeader& set(const char* column, const SqlValue& v);
    qint64 insert(Database* db = nullptr) const { return m_row.insert(db); }

private:
    const DocumentKind& m_kind;
    Row m_row;
};

// A line row in its kind's line table: F_Code (the document's, which need not exist) and what is
// named.
class DocLine
{
public:
    DocLine(DocKind kind, const QString& docCode);
    DocLine& goods(const QString& code) { return set("F_GoodCode", code); }
    DocLine& goods(const QString& code, const QString& name) { return goods(code).set("F_GoodName", name); }
    DocLine& category(const QString& path) { return set("F_Type", path); }
    DocLine& spec(const QString& spec) { return set("F_Spec", spec); }
    DocLine& unit(const QString& unit) { return set("F_Unit", unit); }
    DocLine& amount(const SqlValue& amount) { return set("F_Amount", amount); }
    DocLine& price(const SqlValue& price) { return set("F_Price", price); }
    DocLine& rate(const SqlValue& rate) { return set("F_Rate", rate); }
    DocLine& total(const SqlValue& total) { return set("F_TotalPrice", total); }
    DocLine& saleCode(const QString& code) { return set("F_CGDCode", code); } // a receipt line's sales out
    DocLine& orderCode(const QString& code) { return set("F_JHcode", code); }  // a sales line's order
    DocLine& set(const char* column, const SqlValue& v);
    qint64 insert(Database* db = nullptr) const { return m_row.insert(db); }

private:
    Row m_row;
};

// The administrator ("000", every document right) as the document store takes it.
DocOperator Administrator();

// Goods for every goods code of these lines that names none yet (the store refuses a line of
// unknown goods), named as the first line with the code names them.
void GoodsOf(const QList<DocumentLine>& lines);
// A client of this name unless there is one (the store refuses a document for a client that is
// not in the client list); its code is made up. A blank name makes none.
void ClientOf(const QString& name);

} // namespace Build
