/*
 * Checks a document before it is stored and stops at the first problem. It returns that problem's
 * message, the field to focus and, for a line, its 1-based position. CheckDocument walks the
 * header texts in form order, then the four dates. After that it checks either the header total,
 * for kinds without lines, or each non-blank line's texts, quantities, price, amount and the
 * running total. CheckInvoice applies the same text and date checks to invoice data kept on its
 * own. Length limits come from columnLength, looked up by table and column, and the rules
 * themselves come from InputCheck.
 */
#include "DocumentChecks.h"

#include "DocumentStore.h"
#include "InputChecks.h"
#include "Schema.h"

#include <functional>
#include <tuple>

namespace {

QString onLine(int line, const QString& message)
{
    return QStringLiteral("第 %1 行：").arg(line) + message;
}

} // namespace

DocumentProblem CheckDocument(const DocumentKind& kind, const Document& doc)
{
    const DocumentHeader& h = doc.header;
    const QString& head = kind.headerTable;
    // Header fields in the order of the form; the first problem is the one reported.
    struct HeaderText
    {
        const char* column;
        // A reference to the header's string rather than a copy; the array lives only within this
        // call, and h outlives it.
        const QString& value;
        const char* caption;
        DocField focus;
        // When false, the kind does not store this field and it is not checked at all. The invoice
        // fields count only when the document is invoiced.
        bool written;
    };
    const HeaderText texts[] = {
        {"F_Depot", h.depot, "部门", DocField::Depot, kind.has(HasDepot)},
        {"F_EmpName", h.empName, "经手人", DocField::EmpName, kind.has(HasEmpName)},
        {"F_Client", h.client, "客户", DocField::Client, true},
        {"F_OldCode", h.oldCode, "原始单号", DocField::None, true},
        {"F_Account", h.account, "账户", DocField::Account, kind.has(HasAccount)},
        {"F_PayMode", h.payMode, "付款方式", DocField::PayMode, kind.has(HasAccount)},
        {"F_Mem", h.mem, "备注", DocField::None, true},
        {"F_KPtype", h.invoiceType, "票据类型", DocField::None, kind.has(HasInvoice) && h.invoiced},
        {"F_KPcode", h.invoiceNumber, "票据号码", DocField::None, kind.has(HasInvoice) && h.invoiced},
    };
    for (const HeaderText& t : texts) {
        if (!t.written)
            continue;
        // InputCheck::text returns an empty string when the value passes; otherwise it returns the
        // refusal, which names the caption.
        const QString why = InputCheck::text(head, QLatin1String(t.column), t.value, QString::fromUtf8(t.caption));
        if (!why.isEmpty())
            return {why, t.focus};
    }
    const std::pair<const QDate&, const char*> dates[] = {
        {h.makeDate, "开单日期"}, {h.madeOn, "制单日期"}, {h.deliveryDate, "交货日期"}, {h.invoiceDate, "开票日期"}};
    // Only 开单日期 has a box to focus; a problem in any of the other dates reports DocField::None.
    for (const auto& [day, caption] : dates) {
        const QString why = InputCheck::date(day, QString::fromUtf8(caption));
        if (!why.isEmpty())
            return {why, day == h.makeDate ? DocField::MakeDate : DocField::None};
    }

    // A kind without lines is judged by its header total alone. The message is empty when the
    // total passes, so this return also ends a successful check.
    if (!kind.hasLines()) {
        const QString why = InputCheck::money(h.total, QStringLiteral("金额"));
        return {why, why.isEmpty() ? DocField::None : DocField::Total};
    }
    // The line texts a kind stores, each column's length looked up once for all the lines; a caption
    // is made into text only for the message.
    struct LineText
    {
        const char* column;
        QString DocumentLine::*field;
        const char* caption;
        int length = 0;
    };
    QList<LineText> lineTexts;
    if (kind.lines == DocLines::Receivable) {
        lineTexts = {{"F_CGDCode", &DocumentLine::cgdCode, "出货单号"}, {"F_Mem", &DocumentLine::mem, "备注"}};
    } else {
        lineTexts = {{"F_GoodCode", &DocumentLine::goodCode, "货品编号"}, {"F_GoodName", &DocumentLine::goodName, "货品名称"},
                     {"F_Type", &DocumentLine::type, "类别"},           {"F_Spec", &DocumentLine::spec, "规格"},
                     {"F_Unit", &DocumentLine::unit, "单位"},           {"F_Mem", &DocumentLine::mem, "备注"}};
        if (kind.linesCarryOrderCode)
            lineTexts << LineText{"F_JHcode", &DocumentLine::jhCode, "订单号"}
                      << LineText{"F_OldCode", &DocumentLine::oldCode, "原始单号"};
    }
    const QString& table = kind.lineTable;
    // Each length is fetched once here rather than once per line.
    for (LineText& t : lineTexts)
        t.length = columnLength(table, QLatin1String(t.column));
    Money total;
    for (int i = 0; i < doc.lines.size(); ++i) {
        const DocumentLine& l = doc.lines.at(i);
        // Blank lines are skipped, but n still counts them, so the reported position matches the
        // row the operator sees.
        if (IsBlankLine(kind, l))
            continue;
        const int n = i + 1;
        for (const LineText& t : std::as_const(lineTexts)) {
            const QString& value = l.*t.field;
            // textFits against the cached length is the quick test; InputCheck::text is called
            // only to build the message once a value fails.
            if (!InputCheck::textFits(value, t.length))
                return {onLine(n, InputCheck::text(table, QLatin1String(t.column), value, QString::fromUtf8(t.caption))),
                        DocField::Lines, n};
        }
        // The line's given amount, not a recomputed one, is what the money check and the running
        // total use.
        Money amount = l.total;
        if (kind.lines == DocLines::Goods) {
            for (const auto& [value, caption] : {std::pair{l.amount, "数量"}, std::pair{l.rate, "折扣"}})
                if (!Quantity::inRange(value))
                    return {onLine(n, InputCheck::quantity(value, QString::fromUtf8(caption))), DocField::Lines, n};
            if (const QString why = InputCheck::money(l.price, QStringLiteral("单价")); !why.isEmpty())
                return {onLine(n, why), DocField::Lines, n};
            // The store keeps the amount as given, but quantity × price × factor must be one too: a
            // product beyond the range would have been computed as nothing.
            bool ok = false;
            // Only the ok flag matters here: the product is checked for range and its value is
            // thrown away.
            LineAmount(l.amount, l.price, l.rate, &ok);
            if (!ok)
                return {onLine(n, InputCheck::MoneyRangeMessage(QStringLiteral("金额"))), DocField::Lines, n};
        }
        if (const QString why = InputCheck::money(amount, QStringLiteral("金额")); !why.isEmpty())
            return {onLine(n, why), DocField::Lines, n};
        bool fits = false;
        // The running total must also stay in range. For example, two lines each close to the
        // largest amount pass one by one, but their sum is refused, and that refusal carries no
        // line number.
        total = total.plus(amount, &fits);
        if (!fits)
            return {InputCheck::MoneyRangeMessage(QStringLiteral("合计金额")), DocField::Lines};
    }
    return {};
}

DocumentProblem CheckInvoice(const DocumentKind& kind, const InvoiceInfo& invoice)
{
    // value is a pointer so that both tuples have the same type. The texts are trimmed before they
    // are checked.
    for (const auto& [column, value, caption] :
         {std::tuple{"F_KPtype", &invoice.type, "票据类型"}, std::tuple{"F_KPcode", &invoice.number, "票据号码"}}) {
        const QString why = InputCheck::text(kind.headerTable, QLatin1String(column), value->trimmed(),
                                             QString::fromUtf8(caption));
        if (!why.isEmpty())
            return {why};
    }
    // Once both texts pass, the result is the date check alone; an empty message means the invoice
    // may be saved.
    return {InputCheck::date(invoice.date, QStringLiteral("开票日期"))};
}
