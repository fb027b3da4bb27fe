// Importing 50,000 goods from an .xlsx workbook against the bare insert of the same rows in one
// transaction, timed in the same run. Two baselines write the same rows already in memory, many
// rows per statement and one prepared one-row statement reused; the ratios are taken against the
// faster of the two. Two imports are timed: streamed (read, check, duplicate check and insert row
// by row in one transaction, as tarvo-cli import does) and through the preview (the whole sheet
// read, the preview built, then the insert: the wizard's path).
//
//   bench_import [--engine sqlite|postgres] [--goods N] [--rounds R]
//   bench_import --write FILE [--goods N]    only writes the workbook (shared strings, as a
//                                            spreadsheet program saves), e.g. for the peak memory of
//                                            /usr/bin/time -f %M tarvo-cli import goods FILE
// PostgreSQL is reached through TARVO_TEST_PG ("host=… port=… user=… password=…").

#include "BenchSupport.h"
#include "ConnectionSettings.h"
#include "Database.h"
#include "Dialect.h"
#include "DatabaseSetup.h"
#include "ExcelImport.h"
#include "Worksheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The ten headings written to row 0 of the sheet, one for each cell that goodsRow returns, in the
// same column order.
const char* kHeaders[] = {"货品编码", "货品名称", "货品类型", "商品规格", "计量单位",
                          "货品条码", "参考售价", "销售单价", "默认仓库", "备注"};

// The i-th goods row as the worksheet holds it; prices are numbers.
QStringList goodsRow(int i)
{
    // Codes are "SP" plus six zero-padded digits, so i = 42 gives "SP000042". Barcodes are "69"
    // plus eleven digits. Prices step by 0.25 over a cycle of 500: i = 503 gives 10 + 3 × 0.25 =
    // 10.75 and a sale price of 12.75. Only every fifth row (i % 5 == 0) carries a remark; the
    // rest leave it empty.
    return {QStringLiteral("SP%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("货品%1号").arg(i),
            QStringLiteral("\\\\类别%1\\子类%2").arg(i % 10).arg(i % 7), QStringLiteral("%1ml*24").arg(100 + i % 900),
            QStringLiteral("箱"), QStringLiteral("69%1").arg(i, 11, 10, QLatin1Char('0')),
            QString::number(10 + (i % 500) * 0.25), QString::number(12 + (i % 500) * 0.25),
            QStringLiteral("销售一部"), i % 5 ? QString() : QStringLiteral("备注%1").arg(i)};
}

// Data rows run from 1 to goods, below the heading row. The file is written by libxlsxwriter only
// at workbook_close, so success is judged there rather than by the per-cell calls.
bool writeWorkbook(const QString& path, int goods)
{
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "货品资料");
    for (int c = 0; c < 10; ++c)
        worksheet_write_string(ws, 0, c, kHeaders[c], nullptr);
    for (int i = 1; i <= goods; ++i) {
        const QStringList row = goodsRow(i);
        for (int c = 0; c < 10; ++c) {
            // Columns 6 and 7 (the two prices) go in as numbers, so the import sees numeric cells.
            // Empty strings are skipped and leave the cell blank.
            if (c == 6 || c == 7)
                worksheet_write_number(ws, i, c, row.at(c).toDouble(), nullptr);
            else if (!row.at(c).isEmpty())
                worksheet_write_string(ws, i, c, row.at(c).toUtf8().constData(), nullptr);
        }
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

// Returns the wall time of f in milliseconds. f runs before *ok is read, so a round still runs and
// is timed after an earlier failure. The AND keeps *ok false once any round has failed.
double timeIt(const std::function<bool()>& f, bool* ok)
{
    QElapsedTimer t;
    t.start();
    *ok = f() && *ok;
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    // Index 0 is the program name, so a match there is ignored. A flag given as the last argument,
    // with no value after it, falls back to the default.
    auto option = [&](const char* name, const QString& def) {
        const qsizetype i = args.indexOf(QLatin1String(name));
        return i > 0 && i + 1 < args.size() ? args.at(i + 1) : def;
    };
    const bool pg = option("--engine", QStringLiteral("sqlite")) == QLatin1String("postgres");
    const int goods = option("--goods", QStringLiteral("50000")).toInt();
    // At least one round is kept, so every median below has a value.
    const int rounds = std::max(1, option("--rounds", QStringLiteral("3")).toInt());
    const QString writeOnly = option("--write", QString());
    // With --write the program only produces the workbook and exits before any database is set up.
    if (!writeOnly.isEmpty()) {
        if (!writeWorkbook(writeOnly, goods)) {
            std::fprintf(stderr, "workbook not written\n");
            return 1;
        }
        std::printf("%s: %d goods, %.1f MB\n", qPrintable(writeOnly), goods, QFileInfo(writeOnly).size() / 1e6);
        return 0;
    }

    QTemporaryDir dir;
    ConnectionSettings s;
    if (pg) {
        s = Bench::pgSettings(QStringLiteral("tarvo_bench_import_%1").arg(QCoreApplication::applicationPid()));
    } else {
        s.engine = Engine::Sqlite;
        s.database = QStringLiteral("bench.db");
    }
    QString error;
    if (!DatabaseSetup::install(s, dir.path(), true, &error)) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    // The workbook is written once, before any timing, and every import round reads the same file.
    const QString xlsx = QDir(dir.path()).filePath(QStringLiteral("goods.xlsx"));
    if (!writeWorkbook(xlsx, goods)) {
        std::fprintf(stderr, "workbook not written\n");
        return 1;
    }
    std::printf("engine %s, %d goods, workbook %.1f MB, %d rounds (median)\n", pg ? "postgres" : "sqlite", goods,
                QFileInfo(xlsx).size() / 1e6, rounds);

    bool ok = true;
    QList<double> bare, single, import, previewed;
    {
        // The connection lives only in this block, so it is closed before the PostgreSQL scratch
        // database is dropped below.
        Database db(s, dir.path(), QStringLiteral("bench"));
        if (!db.open()) {
            std::fprintf(stderr, "open failed: %s\n", qPrintable(db.lastError()));
            return 1;
        }
        // The rows as the import would bind them, prepared before the clock starts.
        ImportPreview rows;
        rows.table = QStringLiteral("t_goods");
        QList<ImportMapping> maps;
        ExcelImport::LoadMappings(db, rows.table, &maps, &error);
        rows.mappings = maps;
        for (int i = 1; i <= goods; ++i)
            rows.rows << goodsRow(i);
        QStringList names;
        for (const ImportMapping& m : maps)
            names << m.field;
        const QString head = QStringLiteral("INSERT INTO t_goods (") + names.join(QLatin1Char(',')) + QStringLiteral(") VALUES ");
        // One placeholder per mapped field; ten mappings give "(?,?,?,?,?,?,?,?,?,?)".
        const QString tuple = QLatin1Char('(') + QStringList(maps.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
        // Run before every timed step, so each step starts from an empty t_goods.
        auto clear = [&] { return db.exec(Sql("DELETE FROM t_goods")); };

        for (int r = 0; r < rounds; ++r) {
            ok = clear() && ok;
            bare << timeIt([&] {
                Transaction t(db);
                // The dialect decides how many tuples go in one statement. If it gave 50 for ten
                // columns, 50,000 goods would take 1,000 statements, and min() shortens the last
                // one when goods is not a multiple.
                const int per = db.dialect().rowsPerInsert(int(maps.size()));
                for (int start = 0; start < goods; start += per) {
                    const int end = std::min(goods, start + per);
                    Sql insert(head + QStringList(end - start, tuple).join(QLatin1Char(',')));
                    for (int i = start; i < end; ++i)
                        for (int c = 0; c < maps.size(); ++c) {
                            const QString& v = rows.rows.at(i).at(c);
                            // The two price columns are parsed into Money; every other column is
                            // bound as its text.
                            insert.bind(c == 6 || c == 7 ? SqlValue(Money::fromString(v)) : SqlValue(v));
                        }
                    if (!db.exec(insert))
                        return false;
                }
                return t.commit();
            }, &ok);

            ok = clear() && ok;
            // The second baseline prepares one single-row statement once and rebinds it for every
            // row, all inside one transaction.
            single << timeIt([&] {
                Transaction t(db);
                QSqlQuery q(db.db());
                if (!q.prepare(head + tuple))
                    return false;
                for (int i = 0; i < goods; ++i) {
                    for (int c = 0; c < maps.size(); ++c) {
                        const QString& v = rows.rows.at(i).at(c);
                        // The money value goes through db.bindable before binding; the other
                        // columns are bound as plain text.
                        q.bindValue(c, c == 6 || c == 7 ? db.bindable(Money::fromString(v).toVariant()) : QVariant(v));
                    }
                    if (!q.exec())
                        return false;
                }
                return t.commit();
            }, &ok);

            ok = clear() && ok;
            int imported = 0;
            import << timeIt([&] {
                std::unique_ptr<WorkbookReader> book = WorkbookReader::open(xlsx, &error);
                QList<ImportMapping> m;
                return book && ExcelImport::LoadMappings(db, QStringLiteral("t_goods"), &m, &error) &&
                       ExcelImport::ImportSheet(db, *book, book->sheetNames().first(), QStringLiteral("t_goods"), m,
                                                &imported, &error);
            }, &ok);
            // A run that reports success but imports fewer rows than were written still marks the
            // benchmark as failed.
            if (imported != goods) {
                std::fprintf(stderr, "streamed: imported %d of %d: %s\n", imported, goods, qPrintable(error));
                ok = false;
            }

            ok = clear() && ok;
            imported = 0;
            // The wizard's path reads the whole sheet into memory, builds the preview, then
            // inserts; all three steps are timed together.
            previewed << timeIt([&] {
                std::unique_ptr<WorkbookReader> book = WorkbookReader::open(xlsx, &error);
                WorksheetTable sheet;
                QList<ImportMapping> m;
                ImportPreview p;
                return book && book->readSheet(book->sheetNames().first(), &sheet, &error) &&
                       ExcelImport::LoadMappings(db, QStringLiteral("t_goods"), &m, &error) &&
                       ExcelImport::BuildPreview(sheet, QStringLiteral("t_goods"), m, &p, &error) &&
                       ExcelImport::Import(db, p, &imported, &error);
            }, &ok);
            if (imported != goods) {
                std::fprintf(stderr, "previewed: imported %d of %d: %s\n", imported, goods, qPrintable(error));
                ok = false;
            }
        }
    }
    // PostgreSQL does not let a session drop the database it is connected to, so a separate
    // connection to the "postgres" database issues the DROP. WITH (FORCE) ends any sessions still
    // attached.
    if (pg) {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench-drop"));
        d.setHostName(s.pgHost());
        d.setPort(s.pgPort());
        d.setUserName(s.user);
        d.setPassword(s.password);
        d.setDatabaseName(QStringLiteral("postgres"));
        if (d.open())
            QSqlQuery(d).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(s.database));
        d.close();
    }
    // Failure is reported only after the scratch database is dropped, so a failed run leaves no
    // PostgreSQL database behind.
    if (!ok) {
        std::fprintf(stderr, "a step failed: %s\n", qPrintable(error));
        return 1;
    }
    // Each figure is the median of its rounds. The import ratios are taken against the faster
    // baseline: with bare 800 ms, single 1,200 ms and import 1,500 ms, the ratio is 1500 / 800 =
    // 1.88.
    const double b = Bench::median(bare), one = Bench::median(single), imp = Bench::median(import),
                 pre = Bench::median(previewed);
    std::printf("bare insert, many rows per statement:             %8.0f ms\n", b);
    std::printf("bare insert, one row per statement:              %8.0f ms\n", one);
    std::printf("import from .xlsx, streamed (tarvo-cli import):  %8.0f ms  = %.2f x the faster bare insert (goal <= 2)\n",
                imp, imp / std::min(b, one));
    std::printf("import from .xlsx through the preview (wizard):  %8.0f ms  = %.2f x the faster bare insert\n", pre,
                pre / std::min(b, one));
    return 0;
}
