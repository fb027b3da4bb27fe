/*
 * Builds the statements behind the prepayment list: the captions of the search kinds, the
 * code-list names offered for pay mode and account, and the list itself of prepayments and
 * receipts in a period, narrowed by one search value and ordered by code.
 */
#include "Prepayments.h"

#include "DocumentKinds.h"

namespace PrepaymentList {

const QStringList& searchCaptions()
{
    // Listed in the order of the PrepaymentSearch values Code to Account, so a caption's index is
    // the value of its search kind.
    static const QStringList captions = {QStringLiteral("单据编号"), QStringLiteral("来往单位"), QStringLiteral("票据号码"),
                                         QStringLiteral("收款方式"), QStringLiteral("收款帐户")};
    return captions;
}

bool searchFromList(PrepaymentSearch search)
{
    return search == PrepaymentSearch::PayMode || search == PrepaymentSearch::Account;
}

Sql choicesQuery(PrepaymentSearch search)
{
    if (!searchFromList(search))
        return Sql();
    // The one parameter picks the code list in t_code by its F_Type: paymode for PayMode, account
    // for Account.
    return Sql(QStringLiteral("select distinct F_Name from t_code where F_Type = ? order by F_Name"),
               {search == PrepaymentSearch::PayMode ? QStringLiteral("paymode") : QStringLiteral("account")});
}

Sql query(const PrepaymentListFilter& f)
{
    // An unticked box is the open end of every period (1900-08-14, 3000-08-14): a row without a date
    // is never listed.
    Sql q(QStringLiteral("select * from cashPayM where F_Flag in (%1,%2) and F_MakeDate >= ? and F_MakeDate <= ?")
              .arg(DocFlag::Prepayment)
              .arg(DocFlag::Receipt),
          {f.from.value_or(QDate(1900, 8, 14)), f.to.value_or(QDate(3000, 8, 14))});
    // A value that is blank after trimming adds no condition, whatever the search kind.
    const QString v = f.value.trimmed();
    if (!v.isEmpty()) {
        switch (f.search) {
        case PrepaymentSearch::Code:
            // The value goes through likeLiteral with the escape clause, and the one trailing '%'
            // makes it a prefix of the code.
            q.add(QStringLiteral(" and F_Code like ?") + Sql::LikeEscape, Sql::likeLiteral(v) + QLatin1Char('%'));
            break;
        case PrepaymentSearch::Client:
            q.add(QStringLiteral(" and F_Client like ?") + Sql::LikeEscape,
                  QLatin1Char('%') + Sql::likeLiteral(v) + QLatin1Char('%'));
            break;
        // Bill number, pay mode and account are compared as whole values with '='.
        case PrepaymentSearch::BillNumber: q.add(QStringLiteral(" and F_OldCode = ?"), v); break;
        case PrepaymentSearch::PayMode: q.add(QStringLiteral(" and F_PayMode = ?"), v); break;
        case PrepaymentSearch::Account: q.add(QStringLiteral(" and F_Account = ?"), v); break;
        // None adds no condition even when a value was typed.
        case PrepaymentSearch::None: break;
        }
    }
    q.add(QStringLiteral(" order by F_Code"));
    return q;
}

// Only the Receipt flag counts; a prepayment row gives false.
bool isReceipt(int flag)
{
    return flag == DocFlag::Receipt;
}

} // namespace PrepaymentList
