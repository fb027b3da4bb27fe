// tarvo-cli doc: sales documents through the same store as the editor windows.
//   doc new KIND --json FILE|-          saves a new document, prints its code
//   doc show CODE                       the document with its lines
//   doc list KIND [--day D | --from D --to D]   the day of making (the editors' list day, default
//                                              today), or a period of document dates
//   doc check|uncheck|delete CODE
//   doc invoice CODE --date D --type T --number N | --clear
//   doc open-orders --client TEXT [--outstanding positive,zero,negative]   the order picker's rows
//   doc receivables --client TEXT                                          the receipt picker's rows
//   doc from-order XDDCODE     the sales out that 销售出库 would begin from the order, not saved
// KIND is a code prefix (XDD, XSD, XTD, SKD, YFD). What is read is written as JSON (the default) or
// CSV; money as exact decimal text. --operator CODE (default "000") is whose name is written and
// whose rights apply.

#include "CliCommands.h"

#include "AppState.h"
#include "CompanySettings.h"
#include "DataDm.h"
#include "Database.h"
#include "DocumentStore.h"
#include "OrderQuantities.h"
#include "Pickers.h"
#include "ReceiptBalances.h"

#include <QCommandLineParser>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <cstdio>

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

bool parseDate(const QString& text, QDate* out)
{
    *out = QDate::fromString(text.trimmed(), kDateFormat);
    if (!out->isValid()) {
        cliErr(QStringLiteral("日期格式应为 yyyy-MM-dd：%1").arg(text));
        return false;
    }
    return true;
}

// A money value given as a JSON number or as decimal text.
bool jsonMoney(const QJsonValue& v, Money* out)
{
    if (v.isDouble()) {
        *out = Money::fromDouble(v.toDouble());
        return true;
    }
    bool ok = false;
    *out = Money::fromString(v.toString(), &ok);
    return ok;
}

bool jsonNumber(const QJsonValue& v, double* out)
{
    if (v.isDouble()) {
        *out = v.toDouble();
        return true;
    }
    bool ok = false;
    *out = v.toString().trimmed().toDouble(&ok);
    return ok;
}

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

// The first of these keys the object has (the names of the new-document JSON, then those `doc show`
// writes, so a shown document can be given back).
QJsonValue first(const QJsonObject& o, std::initializer_list<const char*> keys)
{
    for (const char* k : keys)
        if (o.contains(QLatin1String(k)))
            return o.value(QLatin1String(k));
    return QJsonValue(QJsonValue::Undefined);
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

// The document of `doc new`, read from its JSON; false with the reason on stderr.
bool readDocument(TdmData& dm, const DocumentKind& kind, const QJsonObject& o, Document* doc)
{
    DocumentHeader& h = doc->header;
    h.client = o.value(QStringLiteral("client")).toString();
    h.depot = o.value(QStringLiteral("depot")).toString();
    h.empName = o.value(QStringLiteral("empName")).toString();
    h.oldCode = first(o, {"billNumber", "oldCode"}).toString();
    h.mem = o.value(QStringLiteral("mem")).toString();
    h.account = o.value(QStringLiteral("account")).toString();
    h.payMode = o.value(QStringLiteral("payMode")).toString();
    for (const auto& [value, date] : {std::pair{first(o, {"makeDate"}), &h.makeDate},
                                      std::pair{first(o, {"jhDate", "deliveryDate"}), &h.deliveryDate}}) {
        const QString t = value.toString();
        if (!t.isEmpty() && !parseDate(t, date))
            return false;
    }
    const QJsonValue amount = first(o, {"amount", "total"});
    if (!amount.isUndefined() && !jsonMoney(amount, &h.total)) {
        cliErr(QStringLiteral("amount 不是金额"));
        return false;
    }
    const QJsonArray lines = o.value(QStringLiteral("lines")).toArray();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QJsonObject j = lines.at(i).toObject();
        const QString at = QStringLiteral("第 %1 行：").arg(i + 1);
        DocumentLine l;
        l.mem = j.value(QStringLiteral("mem")).toString();
        if (kind.lines == DocLines::Receivable) {
            l.cgdCode = j.value(QStringLiteral("cgdCode")).toString();
            if (!jsonMoney(first(j, {"amount", "total"}), &l.total)) {
                cliErr(at + QStringLiteral("amount 不是金额"));
                return false;
            }
            doc->lines.append(l);
            continue;
        }
        l.goodCode = j.value(QStringLiteral("goodCode")).toString().trimmed();
        if (!jsonNumber(j.value(QStringLiteral("amount")), &l.amount)) {
            cliErr(at + QStringLiteral("amount 不是数量"));
            return false;
        }
        if (j.contains(QStringLiteral("rate")) && !jsonNumber(j.value(QStringLiteral("rate")), &l.rate)) {
            cliErr(at + QStringLiteral("rate 不是数字"));
            return false;
        }
        if (j.contains(QStringLiteral("price"))) {
            if (!jsonMoney(j.value(QStringLiteral("price")), &l.price)) {
                cliErr(at + QStringLiteral("price 不是金额"));
                return false;
            }
        } else {
            // As the editor prices a line made by typing its goods code.
            l.price = GoodsLineAdder(dm).priceFor(l.goodCode, kind.docMode, h.client.trimmed());
        }
        // The amount as given, else as the editor computes it.
        if (j.contains(QStringLiteral("total"))) {
            if (!jsonMoney(j.value(QStringLiteral("total")), &l.total)) {
                cliErr(at + QStringLiteral("total 不是金额"));
                return false;
            }
        } else {
            l.total = LineAmount(l.amount, l.price, l.rate);
        }
        l.jhCode = j.value(QStringLiteral("jhCode")).toString();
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

} // namespace

int cliDoc(CliSession& session, const QStringList& args)
{
    QCommandLineParser p;
    const QCommandLineOption jsonOpt(QStringLiteral("json"), QStringLiteral("the new document (a file, or - for stdin)."), QStringLiteral("file"));
    const QCommandLineOption dayOpt(QStringLiteral("day"), QStringLiteral("the day the documents were made."), QStringLiteral("yyyy-MM-dd"));
    const QCommandLineOption fromOpt(QStringLiteral("from"), QStringLiteral("first document date."), QStringLiteral("yyyy-MM-dd"));
    const QCommandLineOption toOpt(QStringLiteral("to"), QStringLiteral("last document date."), QStringLiteral("yyyy-MM-dd"));
    const QCommandLineOption formatOpt(QStringLiteral("format"), QStringLiteral("json (default) or csv."), QStringLiteral("format"), QStringLiteral("json"));
    const QCommandLineOption operatorOpt(QStringLiteral("operator"), QStringLiteral("operator code (default 000)."), QStringLiteral("code"), QStringLiteral("000"));
    const QCommandLineOption dateOpt(QStringLiteral("date"), QStringLiteral("invoice date."), QStringLiteral("yyyy-MM-dd"));
    const QCommandLineOption typeOpt(QStringLiteral("type"), QStringLiteral("invoice kind."), QStringLiteral("text"));
    const QCommandLineOption numberOpt(QStringLiteral("number"), QStringLiteral("invoice number."), QStringLiteral("text"));
    const QCommandLineOption clearOpt(QStringLiteral("clear"), QStringLiteral("removes the invoice."));
    const QCommandLineOption clientOpt(QStringLiteral("client"), QStringLiteral("the client's name, or its beginning."), QStringLiteral("text"));
    const QCommandLineOption outstandingOpt(QStringLiteral("outstanding"), QStringLiteral("outstanding quantities listed (default positive)."),
                                            QStringLiteral("positive,zero,negative"), QStringLiteral("positive"));
    p.addOptions({jsonOpt, dayOpt, fromOpt, toOpt, formatOpt, operatorOpt, dateOpt, typeOpt, numberOpt, clearOpt,
                  clientOpt, outstandingOpt});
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
        TdmData* dm = session.connect();
        if (!dm)
            return 1;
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

    TdmData* dm = session.connect();
    if (!dm)
        return 1;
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
        std::optional<Document> sale = SalesOutFromOrder(*doc);
        if (!sale) {
            cliErr(DocText::OrderNotChecked);
            return 1;
        }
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

    QString error;
    const std::optional<DocOperator> op = DocOperator::load(dm->db(), p.value(operatorOpt), &error);
    if (!op) {
        cliErr(error.isEmpty() ? QStringLiteral("操作员 %1 不存在或已停用").arg(p.value(operatorOpt)) : error);
        return 1;
    }
    if (action == QLatin1String("new")) {
        QFile f;
        const QString file = p.value(jsonOpt);
        const bool opened = file == QLatin1String("-") ? f.open(stdin, QIODevice::ReadOnly) : (f.setFileName(file), f.open(QIODevice::ReadOnly));
        if (!opened) {
            cliErr(QStringLiteral("无法读取 %1：%2").arg(file, f.errorString()));
            return 1;
        }
        QJsonParseError pe;
        const QJsonDocument j = QJsonDocument::fromJson(f.readAll(), &pe);
        if (!j.isObject()) {
            cliErr(QStringLiteral("JSON 有误：%1").arg(pe.error == QJsonParseError::NoError ? QStringLiteral("应为一个对象") : pe.errorString()));
            return 1;
        }
        // The price options, as a login reads them.
        CompanySettings::LoadNumberSettings();
        Document doc;
        if (!readDocument(*dm, *kind, j.object(), &doc))
            return 1;
        return report(store.save(doc, *op));
    }
    if (action == QLatin1String("check"))
        return report(store.check(code, *op));
    if (action == QLatin1String("uncheck"))
        return report(store.uncheck(code, *op));
    if (action == QLatin1String("delete"))
        return report(store.remove(code, *op));
    // invoice
    if (p.isSet(clearOpt))
        return report(store.setInvoice(code, std::nullopt, *op));
    InvoiceInfo inv;
    if (!parseDate(p.value(dateOpt), &inv.date))
        return 2;
    inv.type = p.value(typeOpt);
    inv.number = p.value(numberOpt);
    return report(store.setInvoice(code, inv, *op));
}
