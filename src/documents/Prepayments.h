#pragma once

#include "Sql.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// The list of the prepayment window (客户预付款管理): prepayments and receipts of a period, narrowed
// by one of five search kinds. Receipts are listed beside the prepayments but are changed and deleted
// in the receipt window only.

// The items of 查询类型, in the order the box lists them.
enum class PrepaymentSearch { None = -1, Code, Client, BillNumber, PayMode, Account };

struct PrepaymentListFilter
{
    PrepaymentSearch search = PrepaymentSearch::None;
    // What to look for, trimmed when used; blank adds nothing. The code is a prefix, the client is
    // contained, the bill number, pay mode and account are whole values.
    QString value;
    // 发生日期 (F_MakeDate) bounds, both inclusive; nullopt (an unticked box): open.
    std::optional<QDate> from;
    std::optional<QDate> to;
};

namespace PrepaymentList {

// "单据编号", "来往单位", "票据号码", "收款方式", "收款帐户".
const QStringList& searchCaptions();
// Pay mode and account are chosen from their code list (ComboBox2) rather than typed.
bool searchFromList(PrepaymentSearch search);
// The names that list offers; empty for a search typed into the text box.
Sql choicesQuery(PrepaymentSearch search);
// The rows: every column of cashPayM, prepayments and receipts, by code.
Sql query(const PrepaymentListFilter& filter);
// A row of the list that is a receipt (F_Flag), drawn in red, opened in the receipt window.
bool isReceipt(int flag);

// Our own words: 删除 on a receipt row, which must not lose its header while its lines stay.
inline const QString ReceiptNotDeletedHere = QStringLiteral("这是销售收款单，请在“销售收款管理”中删除！");
inline const QString GridTitle = QStringLiteral("客户预付款统计列表");

} // namespace PrepaymentList
