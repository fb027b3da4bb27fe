// tarvo-cli check: is the database sound and of this program's version, does it hold only amounts
// and quantities the program can read, and do the figures kept for speed (the sales totals per
// month) agree with what they sum? With --deep also whether the documents hold together (every line
// has its header, codes are unique, receipt lines name their client's sales outs, totals equal their
// lines). Reads only.

#include "CliCommands.h"

#include "DataDm.h"
#include "Database.h"
#include "Dialect.h"
#include "DocumentInvariants.h"
#include "SalesMonths.h"
#include "Schema.h"
#include "StoredValues.h"

#include <QCommandLineParser>
#include <QSqlQuery>

int cliCheck(CliSession& session, const QStringList& args)
{
    QCommandLineParser p;
    const QCommandLineOption deepOpt(QStringLiteral("deep"));
    p.addOption(deepOpt);
    if (!cliParse(p, "check", args))
        return 2;
    if (!p.positionalArguments().isEmpty()) {
        cliErr(QStringLiteral("check 不接受参数：%1").arg(p.positionalArguments().join(u' ')));
        return 2;
    }
    // Connecting checks the schema version already: a missing, foreign, damaged, older or newer
    // database fails here with its reason.
    TdmData* dm = session.connect();
    if (!dm)
        return 1;
    Database& db = dm->db();
    int problems = 0;
    cliOut(QStringLiteral("schema version: %1")
               .arg(db.scalar(Sql(QStringLiteral("SELECT MAX(F_Version) FROM tarvo_schema"))).toInt()));
    // Every table of the catalogue is there.
    for (const TableDef& t : schemaTables()) {
        if (t.work)
            continue;
        bool ok = false;
        const QVariant n = db.scalar(Sql(db.dialect().tableExistsSql(), {QLatin1String(t.name)}), &ok);
        if (!ok) {
            cliOut(QStringLiteral("table %1: error: %2").arg(QLatin1String(t.name), db.lastError()));
            ++problems;
        } else if (n.toInt() == 0) {
            cliOut(QStringLiteral("table %1: missing").arg(QLatin1String(t.name)));
            ++problems;
        }
    }
    // The triggers by which the database marks the months of the sales totals: without one, lines
    // written by another program would go uncounted.
    for (const EngineObject& t : db.dialect().triggers()) {
        bool ok = false;
        const QVariant n = db.scalar(Sql(db.dialect().triggerExistsSql(), {t.name}), &ok);
        if (!ok) {
            cliOut(QStringLiteral("trigger %1: error: %2").arg(t.name, db.lastError()));
            ++problems;
        } else if (n.toInt() == 0) {
            cliOut(QStringLiteral("trigger %1: missing").arg(t.name));
            ++problems;
        }
    }
    // The sales totals against their lines, month by month; a marked month is summed again before
    // any report reads it, so only the others can be wrong.
    {
        QList<QDate> differing, marked;
        QString error;
        if (!SalesMonths::differingMonths(db, &differing, &error) || !SalesMonths::markedMonths(db, &marked, &error)) {
            cliOut(QStringLiteral("sales totals: error: %1").arg(error));
            ++problems;
        } else {
            for (const QDate& month : std::as_const(differing))
                cliOut(QStringLiteral("sales totals %1: differ from the lines").arg(month.toString(QStringLiteral("yyyy-MM"))));
            problems += int(differing.size());
            if (differing.isEmpty())
                cliOut(QStringLiteral("sales totals: ok (%1 month(s) to be summed again)").arg(marked.size()));
        }
    }
    // The engine's own check of every page and index (SQLite); the server keeps its own pages.
    const QString integrity = db.dialect().integrityCheckSql();
    if (!integrity.isEmpty()) {
        QSqlQuery q;
        if (!db.query(Sql(integrity), q)) {
            cliOut(QStringLiteral("integrity: error: %1").arg(db.lastError()));
            ++problems;
        } else {
            QStringList lines;
            while (q.next())
                lines << q.value(0).toString();
            if (lines != QStringList{QStringLiteral("ok")}) {
                for (const QString& l : lines)
                    cliOut(QStringLiteral("integrity: %1").arg(l));
                ++problems;
            } else {
                cliOut(QStringLiteral("integrity: ok"));
            }
        }
    }
    // Every stored amount and quantity one the program can hold (another program may have written
    // 1e300 or a text): each such value makes every report and save that reads it fail.
    QList<StoredValues::Fault> faults;
    bool more = false;
    QString why;
    if (!StoredValues::find(db.db(), QString(), kSchemaVersion, 50, &faults, &more, &why)) {
        cliOut(QStringLiteral("values: error: %1").arg(why));
        ++problems;
    } else if (faults.isEmpty()) {
        cliOut(QStringLiteral("values: ok"));
    } else {
        for (const StoredValues::Fault& f : std::as_const(faults))
            cliOut(QStringLiteral("value: ") + StoredValues::describe(f));
        if (more)
            cliOut(QStringLiteral("value: …（只列出前 %1 个）").arg(faults.size()));
        problems += int(faults.size());
    }
    // The documents against each other: reads every header and line once per rule, so only on request.
    if (p.isSet(deepOpt)) {
        constexpr int kShown = 50; // per rule and table
        QList<DocumentInvariants::Violation> violations;
        bool cut = false;
        QString error;
        if (!DocumentInvariants::find(db, kShown, &violations, &cut, &error)) {
            cliOut(QStringLiteral("documents: error: %1").arg(error));
            ++problems;
        } else if (violations.isEmpty()) {
            cliOut(QStringLiteral("documents: ok"));
        } else {
            for (const DocumentInvariants::Violation& v : std::as_const(violations))
                cliOut(DocumentInvariants::describe(v));
            if (cut)
                cliOut(QStringLiteral("documents: …（每条规则每个表只列出前 %1 个）").arg(kShown));
            problems += int(violations.size());
        }
    }
    if (problems) {
        cliErr(QStringLiteral("数据库检查发现 %1 个问题。").arg(problems));
        return 1;
    }
    cliOut(QStringLiteral("数据库检查通过。"));
    return 0;
}
