// tarvo-cli doc: sales documents through the same store as the editor windows.
//   doc new KIND --json FILE|- [--over-credit]   saves a new document, prints its code; a sales out
//                                      that takes its client's receivable above the client's credit
//                                      limit is refused unless --over-credit is given
//   doc show CODE                       the document with its lines
//   doc list KIND [--day D | --from D --to D]   the day of making (the editors' list day, default
//                                              today), or a period of document dates
//   doc check|uncheck|delete CODE
//   doc invoice CODE --date D --type T --number N | --clear
//   doc open-orders --client NAME [--outstanding positive,zero,negative]   the order picker's rows
//   doc receivables --client NAME                                          the receipt picker's rows
//   doc from-order XDDCODE     the sales out that 销售出库 would begin from the order, not saved
//                              (what is still outstanding on it; nothing outstanding: exit 1)
// KIND is a code prefix (XDD, XSD, XTD, SKD, YFD). What is read is written as JSON (the default) or
// CSV; money as exact decimal text. Every action runs as the operator logged in by the global
// --operator (default "000"): whose name is written and whose document rights apply, on top of the
// right of the window the action stands for (rightsFor).

#include "CliCommands.h"

#include "AppState.h"
#include "ShowMess.h"
#include "CompanySettings.h"
#include "DataDm.h"
#include "Database.h"
#include "DocumentStore.h"
#include "InputChecks.h"
#include "OrderQuantities.h"
#include "GoodsLines.h"
#include "Pickers.h"
#include "ReceiptBalances.h"

#include <QCommandLineParser>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <cstdio>
#include <initializer_list>

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

QString dateText(const QDate& d)
{
    return d.isValid() ? d.toString(kDateFormat) : QString();
}

QString money(Money m)
{
    return m.toString(4);
}

// A date given on the command line: yyyy-MM-dd within the dates the program compares.
bool parseDate(const QString& text, QDate* out)
{
    *out = QDate::fromString(text.trimmed(), kDateFormat);
    if (!out->isValid()) {
        cliErr(QStringLiteral("日期格式应为 yyyy-MM-dd：%1").arg(text));
        return false;
    }
    if (const QString why = InputCheck::date(*out, text.trimmed()); !why.isEmpty()) {
        cliErr(why);
        return false;
    }
    return true;
}

// The JSON of `doc new`, read field by field: each value must have the type its field takes; a
// missing field or null is "not given". Failures name the field and, inside a line, the line (from 1).
class JsonFields
{
public:
    JsonFields(const QJsonObject& o, int line) : m_o(o), m_line(line) {}

    const QString& error() const { return m_error; }
    bool failed() const { return !m_error.isEmpty(); }
    // Of two names for one field, the one the object has (the first when it has neither).
    const char* pick(std::initializer_list<const char*> keys) const
    {
        for (const char* k : keys)
            if (m_o.contains(QLatin1String(k)))
                return k;
        return *keys.begin();
    }
    bool given(const char* key) const
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        return !v.isUndefined() && !v.isNull();
    }

    QString text(const char* key)
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (!given(key))
            return QString();
        if (!v.isString())
            fail(key, QStringLiteral("应为文本"));
        return v.toString();
    }
    QDate date(const char* key)
    {
        if (!given(key))
            return QDate();
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (!v.isString()) {
            fail(key, QStringLiteral("应为 yyyy-MM-dd 格式的日期文本"));
            return QDate();
        }
        if (v.toString().trimmed().isEmpty())
            return QDate();
        const QDate d = QDate::fromString(v.toString().trimmed(), kDateFormat);
        if (!d.isValid())
            fail(key, QStringLiteral("应为 yyyy-MM-dd 格式的日期：%1").arg(v.toString()));
        else if (!InputCheck::date(d, QString()).isEmpty())
            fail(key, QStringLiteral("应在 %1 至 %2 之间：%3")
                          .arg(InputCheck::FirstDate.toString(kDateFormat), InputCheck::LastDate.toString(kDateFormat),
                               v.toString()));
        return d;
    }
    // Money as a JSON number or as decimal text, within the money range.
    Money money(const char* key)
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        bool ok = false;
        Money m;
        if (v.isDouble())
            m = Money::fromDouble(v.toDouble(), &ok);
        else if (v.isString())
            m = Money::fromString(v.toString(), &ok);
        else {
            fail(key, QStringLiteral("应为金额（数字或数字文本）"));
            return Money();
        }
        if (!ok)
            fail(key, QStringLiteral("不是有效的金额（应在 -99,999,999,999.9999 至 99,999,999,999.9999 之间，"
                                     "逗号只能作千位分隔）：%1")
                          .arg(shown(v)));
        return m;
    }
    // A quantity or rate as a JSON number or numeric text, finite and within its range.
    double number(const char* key)
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        bool ok = false;
        double d = 0;
        if (v.isDouble()) {
            d = v.toDouble();
            ok = Quantity::inRange(d);
        } else if (v.isString()) {
            d = Quantity::fromString(v.toString(), &ok);
        } else {
            fail(key, QStringLiteral("应为数字"));
            return 0;
        }
        if (!ok)
            fail(key, QStringLiteral("不是有效的数值（应在 -99,999,999,999.9999 至 99,999,999,999.9999 之间，"
                                     "逗号只能作千位分隔）：%1")
                          .arg(shown(v)));
        return d;
    }

    void fail(const char* key, const QString& why)
    {
        if (failed())
            return;
        m_error = (m_line > 0 ? QStringLiteral("第 %1 行：").arg(m_line) : QString()) + QLatin1String(key) + why;
    }

private:
    static QString shown(const QJsonValue& v)
    {
        return v.isDouble() ? QString::number(v.toDouble(), 'g', 17) : v.toString();
    }

    QJsonObject m_o;
    int m_line;
    QString m_error;
};

QJsonObject headerJson(const DocumentKind& kind, const DocumentHeader& h)
{
    QJsonObject o{{QStringLiteral("code"), h.code},
                  {QStringLiteral("kind"), kind.prefix},
                  {QStringLiteral("makeDate"), dateText(h.makeDate)},
                  {QStringLiteral("date"), dateText(h.madeOn)},
                  {QStringLiteral("client"), h.client},
                  {QStringLiteral("empName"), h.empName},
                  {QStringLiteral("oldCode"), h.oldCode},
                  {QStringLiteral("mem"), h.mem},
                  {QStringLiteral("maker"), h.maker},
                  {QStringLiteral("checked"), h.checked},
                  {QStringLiteral("auditer"), h.auditer},
                  {QStringLiteral("audDate"), dateText(h.audDate)},
                  {QStringLiteral("total"), money(h.total)}};
    if (kind.has(HasDepot))
        o.insert(QStringLiteral("depot"), h.depot);
    if (kind.has(HasInvoice)) {
        o.insert(QStringLiteral("invoiced"), h.invoiced);
        o.insert(QStringLiteral("invoiceDate"), dateText(h.invoiceDate));
        o.insert(QStringLiteral("invoiceType"), h.invoiceType);
        o.insert(QStringLiteral("invoiceNumber"), h.invoiceNumber);
    }
    if (kind.has(HasDeliveryDate))
        o.insert(QStringLiteral("deliveryDate"), dateText(h.deliveryDate));
    if (kind.has(HasAccount)) {
        o.insert(QStringLiteral("account"), h.account);
        o.insert(QStringLiteral("payMode"), h.payMode);
    }
    return o;
}

QJsonObject lineJson(const DocumentKind& kind, const DocumentLine& l)
{
    if (kind.lines == DocLines::Receivable)
        return {{QStringLiteral("cgdCode"), l.cgdCode}, {QStringLiteral("total"), money(l.total)},
                {QStringLiteral("mem"), l.mem}};
    QJsonObject o{{QStringLiteral("goodCode"), l.goodCode}, {QStringLiteral("goodName"), l.goodName},
                  {QStringLiteral("type"), l.type},         {QStringLiteral("spec"), l.spec},
                  {QStringLiteral("unit"), l.unit},         {QStringLiteral("amount"), l.amount},
                  {QStringLiteral("price"), money(l.price)}, {QStringLiteral("rate"), l.rate},
                  {QStringLiteral("total"), money(l.total)}, {QStringLiteral("mem"), l.mem}};
    if (kind.linesCarryOrderCode) {
        o.insert(QStringLiteral("jhCode"), l.jhCode);
        o.insert(QStringLiteral("oldCode"), l.oldCode);
    }
    return o;
}

QString csvField(const QJsonValue& v)
{
    QString s = v.isBool() ? QString::number(v.toBool() ? 1 : 0)
              : v.isDouble() ? QString::number(v.toDouble(), 'g', 15)
                             : v.toString();
    if (s.contains(u',') || s.contains(u'"') || s.contains(u'\n') || s.contains(u'\r'))
        s = u'"' + s.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    return s;
}

// Rows of objects as CSV: the keys of the first row in its order are the columns.
void writeCsv(const QList<QJsonObject>& rows, const QStringList& columns)
{
    cliOut(columns.join(u','));
    for (const QJsonObject& o : rows) {
        QStringList fields;
        for (const QString& c : columns)
            fields << csvField(o.value(c));
        cliOut(fields.join(u','));
    }
}

QStringList keysInOrder(const DocumentKind& kind, bool lines)
{
    QStringList k;
    const QJsonObject h = headerJson(kind, DocumentHeader());
    for (const char* name : {"code", "kind", "makeDate", "date", "client", "depot", "empName", "oldCode", "mem",
                             "maker", "checked", "auditer", "audDate", "total", "invoiced", "invoiceDate",
                             "invoiceType", "invoiceNumber", "deliveryDate", "account", "payMode"})
        if (h.contains(QLatin1String(name)))
            k << QLatin1String(name);
    if (lines) {
        const QJsonObject l = lineJson(kind, DocumentLine());
        for (const char* name : {"goodCode", "goodName", "type", "spec", "unit", "amount", "price", "rate", "total",
                                 "jhCode", "oldCode", "cgdCode", "mem"})
            if (l.contains(QLatin1String(name)))
                k << QStringLiteral("line.") + QLatin1String(name);
    }
    return k;
}

void writeJson(const QJsonValue& v)
{
    const QByteArray out = v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Indented)
                                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Indented);
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
}

int report(const DocResult& r)
{
    if (!r.ok) {
        cliErr(r.detail.isEmpty() ? r.message : r.message + QStringLiteral("（") + r.detail + QStringLiteral("）"));
        return 1;
    }
    cliOut(r.code);
    return 0;
}

// Name, category, spec and unit of the goods the lines name, in one statement; codes as stored,
// found without regard to letter case as the column compares them.
bool fillGoods(TdmData& dm, QList<DocumentLine>& lines)
{
    Sql q(QStringLiteral("select F_Code, F_Name, F_Type, F_Spec, F_Unit from t_goods where F_Code in ("));
    QSet<QString> asked;
    for (const DocumentLine& l : std::as_const(lines))
        if (!l.goodCode.isEmpty() && !asked.contains(l.goodCode)) {
            q.add(asked.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?"), l.goodCode);
            asked.insert(l.goodCode);
        }
    if (asked.isEmpty())
        return true;
    QSqlQuery r;
    if (!dm.db().query(q.add(QStringLiteral(")")), r)) {
        cliErr(DocText::SaveFailed + QStringLiteral("（") + dm.db().lastError() + QStringLiteral("）"));
        return false;
    }
    QHash<QString, QStringList> goods;
    while (r.next())
        goods.insert(r.value(0).toString().toLower(), {r.value(0).toString(), r.value(1).toString(),
                                                       r.value(2).toString(), r.value(3).toString(),
                                                       r.value(4).toString()});
    for (DocumentLine& l : lines) {
        const QStringList g = goods.value(l.goodCode.toLower());
        if (g.isEmpty())
            continue; // the store refuses the line, naming it
        l.goodCode = g[0];
        l.goodName = g[1];
        l.type = g[2];
        l.spec = g[3];
        l.unit = g[4];
    }
    return true;
}

// The document of `doc new`, read from its JSON; false with the reason on stderr. Where two names
// are accepted, the first is that of the new-document JSON, the second the one `doc show` writes, so
// a shown document can be given back.
bool readDocument(TdmData& dm, const DocumentKind& kind, const QJsonObject& o, Document* doc)
{
    DocumentHeader& h = doc->header;
    JsonFields head(o, 0);
    h.client = head.text("client");
    h.depot = head.text("depot");
    h.empName = head.text("empName");
    h.oldCode = head.text(head.pick({"billNumber", "oldCode"}));
    h.mem = head.text("mem");
    h.account = head.text("account");
    h.payMode = head.text("payMode");
    h.makeDate = head.date("makeDate");
    h.deliveryDate = head.date(head.pick({"jhDate", "deliveryDate"}));
    if (const char* amount = head.pick({"amount", "total"}); head.given(amount))
        h.total = head.money(amount);
    const QJsonValue linesValue = o.value(QStringLiteral("lines"));
    if (head.given("lines") && !linesValue.isArray())
        head.fail("lines", QStringLiteral("应为行的数组"));
    if (head.failed()) {
        cliErr(head.error());
        return false;
    }
    const QJsonArray lines = linesValue.toArray();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int n = int(i) + 1;
        if (!lines.at(i).isObject()) {
            cliErr(QStringLiteral("第 %1 行：应为一个对象").arg(n));
            return false;
        }
        JsonFields line(lines.at(i).toObject(), n);
        DocumentLine l;
        l.mem = line.text("mem");
        if (kind.lines == DocLines::Receivable) {
            l.cgdCode = line.text("cgdCode");
            const char* amount = line.pick({"amount", "total"});
            if (!line.given(amount))
                line.fail("amount", QStringLiteral("没有给出"));
            l.total = line.money(amount);
            if (line.failed()) {
                cliErr(line.error());
                return false;
            }
            doc->lines.append(l);
            continue;
        }
        l.goodCode = line.text("goodCode").trimmed();
        if (!line.given("amount"))
            line.fail("amount", QStringLiteral("没有给出"));
        l.amount = line.number("amount");
        if (line.given("rate"))
            l.rate = line.number("rate");
        const bool priced = line.given("price");
        if (priced)
            l.price = line.money("price");
        const bool totalled = line.given("total");
        if (totalled)
            l.total = line.money("total");
        l.jhCode = line.text("jhCode");
        if (line.failed()) {
            cliErr(line.error());
            return false;
        }
        // The code is looked up before the store sees it: checked first.
        if (const QString why = InputCheck::text(kind.lineTable, QStringLiteral("F_GoodCode"), l.goodCode,
                                                 QStringLiteral("goodCode"));
            !why.isEmpty()) {
            cliErr(QStringLiteral("第 %1 行：").arg(n) + why);
            return false;
        }
        // As the editor prices a line made by typing its goods code.
        if (!priced) {
            GoodsLineAdder adder(dm.db(), appState().linePrices());
            l.price = adder.priceFor(l.goodCode, kind.docMode, h.client.trimmed());
            ShowFailure(adder.error());
        }
        // The amount as given, else as the editor computes it.
        if (!totalled) {
            bool ok = false;
            l.total = LineAmount(l.amount, l.price, l.rate, &ok);
            if (!ok) {
                cliErr(QStringLiteral("第 %1 行：").arg(n) + InputCheck::MoneyRangeMessage(QStringLiteral("金额")));
                return false;
            }
        }
        doc->lines.append(l);
    }
    return kind.lines != DocLines::Goods || fillGoods(dm, doc->lines);
}

// Writes rows of objects as a JSON array or as CSV with these columns.
void writeRows(const QList<QJsonObject>& rows, const QStringList& columns, bool csv)
{
    if (csv) {
        writeCsv(rows, columns);
        return;
    }
    QJsonArray a;
    for (const QJsonObject& o : rows)
        a.append(o);
    writeJson(a);
}

int openOrders(TdmData& dm, const QString& client, const QString& outstanding, bool csv)
{
    OrderQuantityFilter f;
    f.client = client.trimmed();
    f.outstanding = 0;
    for (const QString& sign : outstanding.split(u',', Qt::SkipEmptyParts)) {
        const QString v = sign.trimmed().toLower();
        if (v == QLatin1String("positive"))
            f.outstanding |= OutstandingPositive;
        else if (v == QLatin1String("zero"))
            f.outstanding |= OutstandingZero;
        else if (v == QLatin1String("negative"))
            f.outstanding |= OutstandingNegative;
        else {
            cliErr(QStringLiteral("--outstanding 只能是 positive、zero、negative 的组合：%1").arg(sign));
            return 2;
        }
    }
    OrderQuantities q(dm.db());
    bool ok = false;
    const QList<OrderLineQuantity> lines = q.rows(f, &ok);
    if (!ok) {
        cliErr(DataDmText::OpenFailed + q.lastError());
        return 1;
    }
    QList<QJsonObject> rows;
    for (const OrderLineQuantity& l : lines)
        rows << QJsonObject{{QStringLiteral("F_oldcode"), l.orderCode}, {QStringLiteral("F_code"), l.goodCode},
                            {QStringLiteral("F_name"), l.goodName},     {QStringLiteral("F_type"), l.type},
                            {QStringLiteral("F_spec"), l.spec},         {QStringLiteral("F_unit"), l.unit},
                            {QStringLiteral("F_rate"), l.rate},         {QStringLiteral("F_price"), money(l.price)},
                            {QStringLiteral("F_yinWg"), l.ordered},     {QStringLiteral("F_yiWg"), l.delivered},
                            {QStringLiteral("F_yiTH"), l.returned},     {QStringLiteral("F_weiWg"), l.outstanding}};
    writeRows(rows,
              {"F_oldcode", "F_code", "F_name", "F_type", "F_spec", "F_unit", "F_rate", "F_price", "F_yinWg", "F_yiWg",
               "F_yiTH", "F_weiWg"},
              csv);
    return 0;
}

int receivables(TdmData& dm, const QString& client, bool csv)
{
    ReceiptBalanceFilter f;
    f.client = client.trimmed();
    ReceiptBalances b(dm.db());
    bool ok = false;
    const QList<ReceiptBalance> balances = b.rows(f, &ok);
    if (!ok) {
        cliErr(DataDmText::OpenFailed + b.lastError());
        return 1;
    }
    QList<QJsonObject> rows;
    for (const ReceiptBalance& r : balances)
        rows << QJsonObject{{QStringLiteral("F_code"), r.code},
                            {QStringLiteral("F_TotalPrice"), money(r.amount)},
                            {QStringLiteral("F_Yishou"), money(r.received)},
                            {QStringLiteral("F_Yinshou"), money(r.balance)}};
    writeRows(rows, {"F_code", "F_TotalPrice", "F_Yishou", "F_Yinshou"}, csv);
    return 0;
}

// A document as `doc show` writes it: JSON with its lines, or CSV with one row per line.
void writeDocument(const DocumentKind& kind, const Document& doc, bool csv)
{
    QJsonArray lines;
    for (const DocumentLine& l : doc.lines)
        lines.append(lineJson(kind, l));
    const QJsonObject h = headerJson(kind, doc.header);
    if (!csv) {
        QJsonObject o = h;
        o.insert(QStringLiteral("lines"), lines);
        writeJson(o);
        return;
    }
    // The header repeated on every line; a document without lines gives one row.
    QList<QJsonObject> rows;
    for (const QJsonValue& l : std::as_const(lines)) {
        QJsonObject row = h;
        const QJsonObject lo = l.toObject();
        for (auto it = lo.begin(); it != lo.end(); ++it)
            row.insert(QStringLiteral("line.") + it.key(), it.value());
        rows << row;
    }
    if (rows.isEmpty())
        rows << h;
    writeCsv(rows, keysInOrder(kind, kind.hasLines()));
}

// Reads the whole of a JSON document, up to a limit far above any real document (10,000 lines
// take about 2 MB): an endless or huge input (/dev/zero, a runaway pipe) is refused, not held.
constexpr qint64 kMaxJsonBytes = 32 * 1024 * 1024;

bool readJsonInput(QFile& f, QByteArray* out)
{
    out->clear();
    QByteArray chunk;
    for (;;) {
        chunk = f.read(1024 * 1024);
        if (chunk.isEmpty())
            break;
        out->append(chunk);
        if (out->size() > kMaxJsonBytes) {
            cliErr(QStringLiteral("JSON 超过 %1 MB，不予读取").arg(kMaxJsonBytes / (1024 * 1024)));
            out->clear();
            return false;
        }
    }
    return true;
}

// The window rights a doc command needs, as the menus guard the windows it stands for: any one of
// the ways in, each needing all of its rights. A kind's own verbs need its editor window; reading
// passes with its query window too; the order picker belongs to the sales-out window and the receipt
// picker to the receipts window; 销售出库 from an order needs both windows it joins.
QList<QList<GuardingAction>> rightsFor(const QString& action, const DocumentKind* kind)
{
    const GuardingAction& orders = documentKind(DocKind::Order).window;
    const GuardingAction& sales = documentKind(DocKind::SalesOut).window;
    if (action == QLatin1String("open-orders"))
        return {{sales}};
    if (action == QLatin1String("receivables"))
        return {{documentKind(DocKind::Receipt).window}};
    if (action == QLatin1String("from-order"))
        return {{orders, sales}};
    if ((action == QLatin1String("show") || action == QLatin1String("list")) && !kind->query.isEmpty())
        return {{kind->window}, {kind->query}};
    return {{kind->window}};
}

// Whether the operator holds one of the ways in; if not, the refusal naming what is missing.
bool holdsRights(const CliOperator& op, const QList<QList<GuardingAction>>& ways)
{
    QStringList missing;
    for (const QList<GuardingAction>& way : ways) {
        QStringList lacking;
        for (const GuardingAction& g : way)
            if (!ActionAvailable(op.limits, g.action))
                lacking << QStringLiteral("“%1”").arg(g.menuEntry);
        if (lacking.isEmpty())
            return true;
        missing << lacking.join(QStringLiteral("和"));
    }
    cliErr(QStringLiteral("操作员 %1 没有%2的权限！").arg(op.code, missing.join(QStringLiteral("或"))));
    return false;
}

} // namespace

int cliDoc(CliSession& session, const QStringList& args)
{
    QCommandLineParser p;
    const QCommandLineOption jsonOpt(QStringLiteral("json"), QStringLiteral("the new document (a file, or - for stdin)."), QStringLiteral("file"));
    const QCommandLineOption dayOpt(QStringLiteral("day"), QStringLiteral("the day the documents were made."), QStringLiteral("yyyy-MM-dd"));
    const QCommandLineOption fromOpt(QStringLiteral("from"), QStringLiteral("first document date."), QStringLiteral("yyyy-MM-dd"));
    const QCommandLineOption toOpt(QStringLiteral("to"), QStringLiteral("last document date."), QStringLiteral("yyyy-MM-dd"));
    const QCommandLineOption formatOpt(QStringLiteral("format"), QStringLiteral("json (default) or csv."), QStringLiteral("format"), QStringLiteral("json"));
    const QCommandLineOption dateOpt(QStringLiteral("date"), QStringLiteral("invoice date."), QStringLiteral("yyyy-MM-dd"));
    const QCommandLineOption typeOpt(QStringLiteral("type"), QStringLiteral("invoice kind."), QStringLiteral("text"));
    const QCommandLineOption numberOpt(QStringLiteral("number"), QStringLiteral("invoice number."), QStringLiteral("text"));
    const QCommandLineOption clearOpt(QStringLiteral("clear"), QStringLiteral("removes the invoice."));
    const QCommandLineOption clientOpt(QStringLiteral("client"), QStringLiteral("the client's name (letter case aside)."), QStringLiteral("text"));
    const QCommandLineOption outstandingOpt(QStringLiteral("outstanding"), QStringLiteral("outstanding quantities listed (default positive)."),
                                            QStringLiteral("positive,zero,negative"), QStringLiteral("positive"));
    const QCommandLineOption overCreditOpt(QStringLiteral("over-credit"),
                                           QStringLiteral("doc new: save a sales out even above the client's credit limit."));
    p.addOptions({jsonOpt, dayOpt, fromOpt, toOpt, formatOpt, dateOpt, typeOpt, numberOpt, clearOpt,
                  clientOpt, outstandingOpt, overCreditOpt});
    if (!cliParse(p, "doc", args))
        return 2;
    const QStringList pos = p.positionalArguments();
    const QString action = pos.value(0);
    static const QStringList actions = {QStringLiteral("new"),        QStringLiteral("show"),
                                        QStringLiteral("list"),       QStringLiteral("check"),
                                        QStringLiteral("uncheck"),    QStringLiteral("delete"),
                                        QStringLiteral("invoice"),    QStringLiteral("from-order"),
                                        QStringLiteral("open-orders"), QStringLiteral("receivables")};
    // The pickers' rows name no document, every other action one document or kind.
    const bool picker = action == QLatin1String("open-orders") || action == QLatin1String("receivables");
    if (!actions.contains(action) || pos.size() != (picker ? 1 : 2)) {
        cliErr(QStringLiteral("用法：doc new|list 类别 …，doc show|check|uncheck|delete|invoice|from-order 单据编号 …，"
                              "或 doc open-orders|receivables --client 客户"));
        return 2;
    }
    const QString format = p.value(formatOpt).toLower();
    if (format != QLatin1String("json") && format != QLatin1String("csv")) {
        cliErr(QStringLiteral("--format 只能是 json 或 csv"));
        return 2;
    }
    const bool csv = format == QLatin1String("csv");
    if (picker) {
        if (p.value(clientOpt).trimmed().isEmpty()) {
            cliErr(QStringLiteral("doc %1 需要 --client：").arg(action) + DocText::PickerNoClient);
            return 2;
        }
        // A name longer than any client's matches none (and a very long pattern is refused by SQLite).
        if (const QString why = InputCheck::text(QStringLiteral("t_client"), QStringLiteral("F_Name"),
                                                 p.value(clientOpt).trimmed(), QStringLiteral("--client"));
            !why.isEmpty()) {
            cliErr(why);
            return 2;
        }
        // The pickers' rows are business data: read only by an operator logged in who may open
        // the window the picker belongs to.
        const CliOperator* op = session.login();
        if (!op || !holdsRights(*op, rightsFor(action, nullptr)))
            return 1;
        TdmData* dm = session.connect();
        return action == QLatin1String("open-orders")
                   ? openOrders(*dm, p.value(clientOpt), p.value(outstandingOpt), csv)
                   : receivables(*dm, p.value(clientOpt), csv);
    }
    const bool byKind = action == QLatin1String("new") || action == QLatin1String("list");
    const DocumentKind* kind = byKind ? documentKindByPrefix(pos.at(1)) : documentKindOfCode(pos.at(1));
    if (kind && action == QLatin1String("from-order") && kind->kind != DocKind::Order) {
        cliErr(QStringLiteral("doc from-order 需要销售订单的编号：%1").arg(pos.at(1)));
        return 2;
    }
    if (!kind) {
        cliErr(byKind ? QStringLiteral("未知的单据类别：%1").arg(pos.at(1))
                      : QStringLiteral("单据编号的前缀不属于任何单据类别：%1").arg(pos.at(1)));
        return 2;
    }
    if (action == QLatin1String("new") && !p.isSet(jsonOpt)) {
        cliErr(QStringLiteral("doc new 需要 --json 文件（- 为标准输入）"));
        return 2;
    }
    if (action == QLatin1String("invoice") && p.isSet(clearOpt) == p.isSet(dateOpt)) {
        cliErr(QStringLiteral("doc invoice 需要 --date（及 --type、--number）或 --clear"));
        return 2;
    }
    if (action == QLatin1String("list") && p.isSet(dayOpt) && (p.isSet(fromOpt) || p.isSet(toOpt))) {
        cliErr(QStringLiteral("--day 与 --from/--to 不能同时使用"));
        return 2;
    }

    // Reading documents needs a login and a window's right as much as changing them; the changes
    // apply the operator's document rights as well.
    const CliOperator* op = session.login();
    if (!op || !holdsRights(*op, rightsFor(action, kind)))
        return 1;
    TdmData* dm = session.connect();
    DocumentStore store(dm->db(), *kind);
    const QString code = pos.at(1).trimmed();

    if (action == QLatin1String("show") || action == QLatin1String("from-order")) {
        const std::optional<Document> doc = store.load(code);
        if (!doc) {
            cliErr(store.lastError().isEmpty() ? QStringLiteral("单据 %1 不存在").arg(code) : store.lastError());
            return 1;
        }
        if (action == QLatin1String("show")) {
            writeDocument(*kind, *doc, csv);
            return 0;
        }
        const SalesOutDraft draft = SalesOutFromOrder(dm->db(), code);
        if (!draft.sale) {
            cliErr(draft.failed ? DataDmText::OpenFailed + draft.message : draft.message);
            return 1;
        }
        std::optional<Document> sale = draft.sale;
        // As the sales-out window's 新增 shows it: the code it would take, made today by the operator.
        DocumentStore sales(dm->db(), documentKind(DocKind::SalesOut));
        QString why;
        sale->header.code = sales.nextCode(&why);
        if (sale->header.code.isEmpty()) {
            cliErr(why.isEmpty() ? DataDmText::OpenFailed + sales.lastError() : why);
            return 1;
        }
        sale->header.makeDate = sale->header.madeOn = Today();
        writeDocument(documentKind(DocKind::SalesOut), *sale, csv);
        return 0;
    }
    if (action == QLatin1String("list")) {
        bool ok = false;
        QList<DocumentHeader> list;
        if (p.isSet(fromOpt) || p.isSet(toOpt)) {
            QDate from(1900, 8, 14), to(3000, 8, 14);
            if ((p.isSet(fromOpt) && !parseDate(p.value(fromOpt), &from)) ||
                (p.isSet(toOpt) && !parseDate(p.value(toOpt), &to)))
                return 2;
            if (from > to) {
                cliErr(QStringLiteral("--from %1 晚于 --to %2").arg(p.value(fromOpt), p.value(toOpt)));
                return 2;
            }
            list = store.periodList(from, to, &ok);
        } else {
            QDate day = Today();
            if (p.isSet(dayOpt) && !parseDate(p.value(dayOpt), &day))
                return 2;
            list = store.dayList(day, &ok);
        }
        if (!ok) {
            cliErr(DataDmText::OpenFailed + store.lastError());
            return 1;
        }
        QList<QJsonObject> rows;
        for (const DocumentHeader& h : list)
            rows << headerJson(*kind, h);
        writeRows(rows, keysInOrder(*kind, false), csv);
        return 0;
    }

    const DocOperator& who = op->documents;
    if (action == QLatin1String("new")) {
        QFile f;
        const QString file = p.value(jsonOpt);
        const bool opened = file == QLatin1String("-") ? f.open(stdin, QIODevice::ReadOnly) : (f.setFileName(file), f.open(QIODevice::ReadOnly));
        if (!opened) {
            cliErr(QStringLiteral("无法读取 %1：%2").arg(file, f.errorString()));
            return 1;
        }
        QByteArray input;
        if (!readJsonInput(f, &input))
            return 1;
        QJsonParseError pe;
        const QJsonDocument j = QJsonDocument::fromJson(input, &pe);
        if (!j.isObject()) {
            cliErr(QStringLiteral("JSON 有误：%1").arg(pe.error == QJsonParseError::NoError ? QStringLiteral("应为一个对象") : pe.errorString()));
            return 1;
        }
        // The price options, as a login reads them.
        dm->LoadNumberSettings();
        Document doc;
        if (!readDocument(*dm, *kind, j.object(), &doc))
            return 1;
        return report(store.save(doc, who, p.isSet(overCreditOpt) ? CreditConsent::any() : CreditConsent()));
    }
    if (action == QLatin1String("check"))
        return report(store.check(code, who));
    if (action == QLatin1String("uncheck"))
        return report(store.uncheck(code, who));
    if (action == QLatin1String("delete"))
        return report(store.remove(code, who));
    // invoice
    if (p.isSet(clearOpt))
        return report(store.setInvoice(code, std::nullopt, who));
    InvoiceInfo inv;
    if (!parseDate(p.value(dateOpt), &inv.date))
        return 2;
    inv.type = p.value(typeOpt);
    inv.number = p.value(numberOpt);
    return report(store.setInvoice(code, inv, who));
}
