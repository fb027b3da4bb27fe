// tarvo-cli doc: sales documents through the same store as the editor windows.
//   doc new KIND --json FILE|-          saves a new document, prints its code
//   doc show CODE                       the document with its lines
//   doc list KIND [--day D | --from D --to D]   the day of making (the editors' list day, default
//                                              today), or a period of document dates
//   doc check|uncheck|delete CODE
//   doc invoice CODE --date D --type T --number N | --clear
// KIND is a code prefix (XDD, XSD, XTD, SKD, YFD). show and list write JSON (the default) or CSV;
// money is written as exact decimal text. --operator CODE (default "000") is whose name is written
// and whose rights apply.

#include "CliCommands.h"

#include "AppState.h"
#include "CompanySettings.h"
#include "DataDm.h"
#include "Database.h"
#include "DocumentStore.h"
#include "Pickers.h"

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

// The document of `doc new`, read from its JSON; false with the reason on stderr.
bool readDocument(TdmData& dm, const DocumentKind& kind, const QJsonObject& o, Document* doc)
{
    DocumentHeader& h = doc->header;
    h.client = o.value(QStringLiteral("client")).toString();
    h.depot = o.value(QStringLiteral("depot")).toString();
    h.empName = o.value(QStringLiteral("empName")).toString();
    h.oldCode = o.value(QStringLiteral("oldCode")).toString();
    h.mem = o.value(QStringLiteral("mem")).toString();
    h.account = o.value(QStringLiteral("account")).toString();
    h.payMode = o.value(QStringLiteral("payMode")).toString();
    for (const auto& [key, date] : {std::pair{"makeDate", &h.makeDate}, std::pair{"deliveryDate", &h.deliveryDate}}) {
        const QString t = o.value(QLatin1String(key)).toString();
        if (!t.isEmpty() && !parseDate(t, date))
            return false;
    }
    if (o.contains(QStringLiteral("total")) && !jsonMoney(o.value(QStringLiteral("total")), &h.total)) {
        cliErr(QStringLiteral("total 不是金额"));
        return false;
    }
    const QJsonArray lines = o.value(QStringLiteral("lines")).toArray();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QJsonObject j = lines.at(i).toObject();
        DocumentLine l;
        l.mem = j.value(QStringLiteral("mem")).toString();
        if (kind.lines == DocLines::Receivable) {
            l.cgdCode = j.value(QStringLiteral("cgdCode")).toString();
            if (!jsonMoney(j.value(QStringLiteral("total")), &l.total)) {
                cliErr(QStringLiteral("第 %1 行：total 不是金额").arg(i + 1));
                return false;
            }
            doc->lines.append(l);
            continue;
        }
        l.goodCode = j.value(QStringLiteral("goodCode")).toString().trimmed();
        QSqlQuery q;
        if (!dm.db().query(Sql(QStringLiteral("select F_Code, F_Name, F_Type, F_Spec, F_Unit from t_goods "
                                              "where F_Code = ?"),
                               {l.goodCode}),
                           q)) {
            cliErr(DocText::SaveFailed + QStringLiteral("（") + dm.db().lastError() + QStringLiteral("）"));
            return false;
        }
        if (l.goodCode.isEmpty() || !q.next()) {
            cliErr(DocText::UnknownGoods(l.goodCode));
            return false;
        }
        l.goodCode = q.value(0).toString();
        l.goodName = q.value(1).toString();
        l.type = q.value(2).toString();
        l.spec = q.value(3).toString();
        l.unit = q.value(4).toString();
        if (!jsonNumber(j.value(QStringLiteral("amount")), &l.amount)) {
            cliErr(QStringLiteral("第 %1 行：amount 不是数量").arg(i + 1));
            return false;
        }
        if (j.contains(QStringLiteral("rate")) && !jsonNumber(j.value(QStringLiteral("rate")), &l.rate)) {
            cliErr(QStringLiteral("第 %1 行：rate 不是数字").arg(i + 1));
            return false;
        }
        if (j.contains(QStringLiteral("price"))) {
            if (!jsonMoney(j.value(QStringLiteral("price")), &l.price)) {
                cliErr(QStringLiteral("第 %1 行：price 不是金额").arg(i + 1));
                return false;
            }
        } else {
            // As the editor prices a line made by typing its goods code.
            l.price = GoodsLineAdder(dm).priceFor(l.goodCode, kind.docMode, h.client.trimmed());
        }
        l.jhCode = j.value(QStringLiteral("jhCode")).toString();
        doc->lines.append(l);
    }
    return true;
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
    p.addOptions({jsonOpt, dayOpt, fromOpt, toOpt, formatOpt, operatorOpt, dateOpt, typeOpt, numberOpt, clearOpt});
    if (!cliParse(p, "doc", args))
        return 2;
    const QStringList pos = p.positionalArguments();
    const QString action = pos.value(0);
    static const QStringList actions = {QStringLiteral("new"), QStringLiteral("show"), QStringLiteral("list"),
                                        QStringLiteral("check"), QStringLiteral("uncheck"), QStringLiteral("delete"),
                                        QStringLiteral("invoice")};
    if (!actions.contains(action) || pos.size() != 2) {
        cliErr(QStringLiteral("用法：doc new|list 类别 … 或 doc show|check|uncheck|delete|invoice 单据编号 …"));
        return 2;
    }
    const QString format = p.value(formatOpt).toLower();
    if (format != QLatin1String("json") && format != QLatin1String("csv")) {
        cliErr(QStringLiteral("--format 只能是 json 或 csv"));
        return 2;
    }
    const bool byKind = action == QLatin1String("new") || action == QLatin1String("list");
    const DocumentKind* kind = byKind ? documentKindByPrefix(pos.at(1)) : documentKindOfCode(pos.at(1));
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

    if (action == QLatin1String("show")) {
        const std::optional<Document> doc = store.load(code);
        if (!doc) {
            cliErr(store.lastError().isEmpty() ? QStringLiteral("单据 %1 不存在").arg(code) : store.lastError());
            return 1;
        }
        QJsonArray lines;
        for (const DocumentLine& l : doc->lines)
            lines.append(lineJson(*kind, l));
        if (format == QLatin1String("json")) {
            QJsonObject o = headerJson(*kind, doc->header);
            o.insert(QStringLiteral("lines"), lines);
            writeJson(o);
        } else {
            // One row per line, the header repeated; a document without lines gives one row.
            const QJsonObject h = headerJson(*kind, doc->header);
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
            writeCsv(rows, keysInOrder(*kind, kind->hasLines()));
        }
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
        if (format == QLatin1String("json")) {
            QJsonArray a;
            for (const DocumentHeader& h : list)
                a.append(headerJson(*kind, h));
            writeJson(a);
        } else {
            QList<QJsonObject> rows;
            for (const DocumentHeader& h : list)
                rows << headerJson(*kind, h);
            writeCsv(rows, keysInOrder(*kind, false));
        }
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
