#pragma once

#include "DocumentStore.h"
#include "Money.h"
#include "ReportFilter.h"
#include "ReportResult.h"
#include "StructRows.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

class Database;
class Dialect;

// Ordered, delivered and returned quantities per order code and goods line, computed from the
// stored documents whatever their check state: ordered = the order lines (ddDepotD), delivered =
// the sales-out lines whose F_JHcode names the order, returned = the return lines that do;
// outstanding = ordered − delivered + returned, so a return reopens what it brings back.
//
// The order picker and the order-execution reports ask the same question with different grouping,
// matching and filters; both are parameters here. Every filter applies to each source on its own:
// the order by its own header and lines, a sales out or return by its header (its client, date,
// salesperson) and lines, and the order code is the order's F_Code there and a line's F_JHcode here.

// Which outstanding quantities a result keeps (any combination; none keeps nothing).
enum OutstandingSign { OutstandingPositive = 1, OutstandingZero = 2, OutstandingNegative = 4, OutstandingAny = 7 };

// An order line taken into the document being edited: its order code and goods code.
using OrderGoodsKey = std::pair<QString, QString>;

struct OrderQuantityFilter
{
    // Each source's own client (F_Client of its header): the client of that name, letter case aside
    // (a sales out delivers its own client's orders, never those of a client whose name begins
    // alike). Blank: every client.
    QString client;
    Match clientMatch = Match::Exact;
    // Each source's own document date (F_MakeDate), both ends inclusive. Unset: no condition. Set, an
    // invalid end is open, but a document without a date no longer counts (as with any period a
    // report asks for).
    std::optional<std::pair<QDate, QDate>> period;
    QString salesperson; // prefix of each source's F_EmpName
    QString goodsCode;
    Match goodsCodeMatch = Match::Prefix;
    QString goodsName; // contained
    // The goods category (F_Type of the lines): a text prefix, or with categoryAndBelow a category
    // path meaning that category and those below it (a sibling that merely begins alike is left out).
    QString category;
    bool categoryAndBelow = false;
    QString orderCode; // contained in the order code, or with Match::Exact the order code itself
    Match orderCodeMatch = Match::Contains;
    // Texts are used as given (callers trim where their window does); a text that is blank after
    // trimming adds no condition. '%', '_' and '\' match themselves.

    // A line at another price forms its own row (order execution). Otherwise lines are grouped
    // without the price and each row shows the price of the order's first line of those goods.
    bool groupByPrice = false;
    int outstanding = OutstandingAny; // compared as shown: at four decimals
    // Rows of these order and goods codes are left out (letter case ignored, as by the columns).
    QList<OrderGoodsKey> taken;
    // Adds the order's F_client, F_makedate and F_JHdate (empty for an order code no order has).
    bool withOrderHeader = false;
    // Only the order codes whose case-free key (Dialect::caseFreeKey) lies between these, both
    // included: a page of a report read by order code (addLeadingRange). Needs the dialect.
    std::optional<std::pair<QVariant, QVariant>> orderKeyRange;
    // With orderKeyRange, where no index serves a range of the lines' case-free order codes: the
    // sales lines of the range are found through the orders of the range (the lines' order-code
    // index) and through these codes, which name no order (codesWithoutOrder), instead.
    std::optional<QStringList> codesWithoutOrder;
    // Only the rows whose order was made between these (the F_MakeDate of the order header the
    // code names, both included): the order lines of those orders and the sales lines naming them.
    // A null first takes the rows without such a date too (a code no order has, an order without
    // date); both null, those alone (addLeadingRange). A page of a report read by the orders' date.
    std::optional<std::pair<QVariant, QVariant>> orderDateRange;
};

// One row of the result.
struct OrderLineQuantity
{
    QString orderCode; // F_oldcode
    QString goodCode;  // F_code
    QString goodName;
    QString type;
    QString spec;
    QString unit;
    double rate = 1;
    Money price;
    double ordered = 0;     // F_yinWg
    double delivered = 0;   // F_yiWg
    double returned = 0;    // F_yiTH
    double outstanding = 0; // F_weiWg
    // withOrderHeader only.
    QString client;
    QDate makeDate;
    QDate deliveryDate;

    // The sales-out line that takes this row: the outstanding quantity at the row's price and
    // factor, carrying the order code as F_JHcode and F_OldCode. Its amount is computed at saving.
    DocumentLine toSalesLine() const;
    // From a row of statement() read by field name.
    static OrderLineQuantity fromFields(const FieldValues& value);
};

class OrderQuantities
{
public:
    explicit OrderQuantities(Database& db) : m_db(db) {}

    // The whole question as one statement with its result fields, for a window to page or a caller
    // to run: F_oldcode, F_code, F_name, F_type, F_spec, F_unit, F_rate, F_price, F_yinWg, F_yiWg,
    // F_yiTH, F_weiWg (then F_client, F_makedate, F_JHdate with withOrderHeader), ordered by order
    // code, goods code and the other keys. Texts group without regard to letter case and show one
    // spelling. Give the connection's dialect: it takes the engine's fastest forms and shows the same
    // spelling on both engines (without it, any one of a group's spellings).
    static ReportStatement statement(const OrderQuantityFilter& filter, const Dialect* dialect = nullptr);

    // The case-free keys of the order codes that statement(filter) holds rows of (and a few that
    // have none: an order whose lines do not all pass the goods filters), each once, unordered: the
    // leading values of a report read by order code.
    static Sql orderKeys(const OrderQuantityFilter& filter, const Dialect& dialect);

    // The case-free keys of the codes that the sales lines under the filter name and no order has,
    // each once: what orderKeys(filter) holds beside the orders' own codes.
    static Sql codesWithoutOrder(const OrderQuantityFilter& filter, const Dialect& dialect);
    // The case-free keys of every order's code, and the given ones: the same as orderKeys of a
    // filter without conditions where these are its codesWithoutOrder, read from the orders alone.
    static Sql everyOrderKey(const QStringList& codesWithoutOrder, const Dialect& dialect);

    // The making dates of the orders that statement(filter) holds rows of (a null one for the rows
    // of codes no order has), each once, unordered, and maybe some that have none: the leading
    // values of a report read by the orders' date (orderDateRange). Exact where the filter finds
    // the sales lines through an index (a period with a start, a client); otherwise the dates of
    // every order and the null one, which costs nothing to find.
    static Sql orderDates(const OrderQuantityFilter& filter, const Dialect& dialect);

    // The same, read. *ok false on a database failure (lastError()).
    QList<OrderLineQuantity> rows(const OrderQuantityFilter& filter, bool* ok = nullptr);

    // The keys the order picker leaves out for the lines of the document being edited: each line
    // taken through the picker (F_OldCode set) with its goods code.
    static QList<OrderGoodsKey> takenKeys(const QList<DocumentLine>& lines);

    QString lastError() const { return m_error; }

private:
    Database& m_db;
    QString m_error;
};

// What 销售出库 begins from an order: a sales out, or why none.
struct SalesOutDraft
{
    std::optional<Document> sale; // nullopt: nothing to begin, message says why
    QString message;              // the notice, or (failed) the database's text
    bool failed = false;
};

// The sales out that 销售出库 begins from the checked order `orderCode`, not saved: the order's
// client, source number and salesman (as the handler), and per order line its goods, price and
// factor with the quantity still outstanding, carrying the order's code as F_JHcode. Outstanding is
// the order picker's figure for the order's client (ordered − delivered + returned per goods line
// and factor); where the order holds those goods on several lines it is given to them in line
// order, each up to its own quantity and the last one the rest. A line's amount is the order
// line's when it carries the whole ordered quantity, else computed from the quantity it now
// carries; lines with nothing outstanding are left out. Memos are not copied; department, code
// and dates are the sales out's own. The window and the command line both begin from this.
// Nothing to begin: an order not checked (DocText::OrderNotChecked), one with nothing outstanding
// (DocText::OrderAllDelivered), a code no order has.
SalesOutDraft SalesOutFromOrder(Database& db, const QString& orderCode);
