#pragma once

#include "DocumentStore.h"
#include "Money.h"
#include "ReportResult.h"
#include "StructRows.h"

#include <QList>
#include <QString>
#include <QStringList>

class Database;
class Dialect;

// What the receipt picker lists: the sales outs of a client that still have a balance.
struct ReceiptBalanceFilter
{
    // The client's name itself, letter case aside (trimmed; blank: every client): a client's
    // receipt settles that client's sales outs only, never those of a client whose name begins alike.
    QString client;
    QString saleCode; // the sales-out code begins with it (blank: any)
    // Sales-out codes already among the receipt's lines: left out (letter case ignored). The picker's
    // 查询 passes none, so those show again.
    QStringList taken;
};

// One sales out with its balance.
struct ReceiptBalance
{
    QString code;  // F_code: the sales out
    Money amount;  // F_TotalPrice: its total × F_OperFlag
    Money received; // F_Yishou: every receipt line against it, checked or not, saved ones of the
                    // receipt being edited included
    Money balance; // F_Yinshou: amount − received, never 0

    // The receipt line that takes the whole balance.
    DocumentLine toReceiptLine() const;
    // From a row of ReceiptBalances::statement() read by field name.
    static ReceiptBalance fromFields(const FieldValues& value);
};

// The balances of sales-out documents for the receipt picker, in one grouped statement.
class ReceiptBalances
{
public:
    explicit ReceiptBalances(Database& db) : m_db(db) {}

    // F_code, F_TotalPrice, F_Yishou, F_Yinshou of every sales out (F_Flag -2) that meets the filter
    // and whose balance, at four decimals, is not 0; by code.
    static ReportStatement statement(const ReceiptBalanceFilter& filter, const Dialect* dialect = nullptr);
    // The same, read; *ok false on a database failure (lastError()).
    QList<ReceiptBalance> rows(const ReceiptBalanceFilter& filter, bool* ok = nullptr);

    // The codes the picker leaves out for the lines of the receipt being edited.
    static QStringList takenCodes(const QList<DocumentLine>& lines);

    QString lastError() const { return m_error; }

private:
    Database& m_db;
    QString m_error;
};
