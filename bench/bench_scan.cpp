// Scanning goods into a sales out, through the editor window itself (offscreen): 100 scans of
// barcodes into one document, some goods scanned again (their line gains 1), each scan the keys of
// the barcode and Enter. Baseline in the same run: typing one known goods code and Enter into a
// line of another document (what a clerk without a scanner does). Each figure is per keystroke
// sequence, from the first key to the window being ready for the next one.
//
//   bench_scan [--engine sqlite|postgres] [--goods N] [--scans N] [--each]
// --each also prints every typed/scanned time in order.
// PostgreSQL is reached through TARVO_TEST_PG ("host=… port=… user=… password=…").

#include "AppState.h"
#include "BenchSupport.h"
#include "ConnectionSettings.h"
#include "DataDm.h"
#include "DataGrid.h"
#include "DatabaseSetup.h"
#include "Messages.h"
#include "NumberFormat.h"
#include "NameInitials.h"
#include "PinyinInitials.h"
#include "ufrmOutXiaoshouDeptGl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

// Any message box is a fault here: counted, never shown.
class CountedMessages : public MessageService
{
public:
    int shown = 0;
    QString last;
    int showMess(const QString& text, int) override
    {
        ++shown;
        last = text;
        return 2;
    }
    bool confirm(const QString& text, const QString&) override { return showMess(text, 0) == 1; }
    void errorBox(const QString& text, const QString&) override { showMess(text, 0); }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString existingDirectory(const QString&, const QString&) override { return {}; }
    bool inputText(const QString&, const QString&, QString*) override { return false; }
    bool inputSecret(const QString&, const QString&, QString*) override { return false; }
    bool openDocument(const QString&, const std::function<void()>&) override { return false; }
};

QString code(int i)
{
    return QStringLiteral("SP%1").arg(i, 6, 10, QLatin1Char('0'));
}

QString barCode(int i)
{
    return QStringLiteral("69%1").arg(i * 7919 % 100000000000LL, 11, 10, QLatin1Char('0'));
}

bool fill(Database& db, int goods)
{
    Transaction t(db);
    constexpr int kBatch = 500;
    for (int from = 0; from < goods; from += kBatch) {
        Sql ins(QStringLiteral("insert into t_goods(F_Code,F_Name,F_PyCode,F_BarCode,F_Unit,F_EnterPrice,F_SalePrice,"
                               "F_Flag) values "));
        for (int i = from; i < qMin(goods, from + kBatch); ++i) {
            const QString name = QStringLiteral("商品%1").arg(i);
            ins.add(QLatin1String(i > from ? ",(?,?,?,?,?,?,?,?)" : "(?,?,?,?,?,?,?,?)"),
                    {code(i), name, PinyinInitials::of(name), barCode(i), QStringLiteral("个"),
                     Money::fromUnits(10000 + i % 5000 * 100), Money::fromUnits(12000 + i % 5000 * 100), 0});
        }
        if (!db.exec(ins))
            return false;
    }
    return db.exec(Sql("insert into t_client(F_Code,F_Name,F_PyCode) values('K1','甲公司','jgs')")) &&
           db.exec(Sql("insert into t_code(F_Type,F_Name) values('depot','销售一部')")) &&
           NameInitials::FillMissing(db, QStringLiteral("t_goods"), nullptr) &&
           NameInitials::FillMissing(db, QStringLiteral("t_client"), nullptr) && t.commit();
}

// Where a key typed now goes: the focus widget, or the window's own while none is active.
QWidget* keyTarget(QWidget* window)
{
    if (QWidget* w = QApplication::focusWidget())
        return w;
    return window->focusWidget() ? window->focusWidget() : window;
}

void typeAndEnter(QWidget* window, const QString& text)
{
    for (QChar c : text)
        QTest::keyClick(keyTarget(window), c.toLatin1());
    QTest::keyClick(keyTarget(window), Qt::Key_Return);
}

double percentile(QList<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.at(qMin(v.size() - 1, int(p * v.size())));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    auto opt = [&](const char* name, const QString& def) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at > 0 && at + 1 < args.size() ? args.at(at + 1) : def;
    };
    const bool pg = opt("--engine", QStringLiteral("sqlite")) == QLatin1String("postgres");
    const int goods = opt("--goods", QStringLiteral("50000")).toInt();
    const int scans = opt("--scans", QStringLiteral("100")).toInt();

    QTemporaryDir dir;
    const std::optional<ConnectionSettings> scratch = Bench::scratchSettings(pg, QStringLiteral("tarvo_bench_%1").arg(QCoreApplication::applicationPid()));
    if (!scratch)
        return 2;
    const ConnectionSettings s = *scratch;
    QString err;
    if (!DatabaseSetup::install(s, dir.path(), true, &err)) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(err));
        return 1;
    }
    int rc = 0;
    {
        TdmData dm;
        if (!dm.connectTo(s, dir.path())) {
            std::fprintf(stderr, "connect failed: %s\n", qPrintable(dm.lastError()));
            return 1;
        }
        if (!fill(dm.db(), goods)) {
            std::fprintf(stderr, "fill failed: %s\n", qPrintable(dm.db().lastError()));
            return 1;
        }
        dm.db().exec(Sql("ANALYZE"));
        BuildNumberFormats();
        AppState& st = appState();
        st.CurOperCode = QStringLiteral("000");
        st.CurOperName = QStringLiteral("系统管理员");
        CountedMessages messages;
        MessageService* previous = setMessageService(&messages);

        TfrmOutXiaoshouDeptGl w;
        w.resize(1000, 640);
        w.show();
        w.activateWindow();
        if (!QTest::qWaitForWindowActive(&w))
            std::fprintf(stderr, "the editor did not become active: keys go to its focus widget\n");
        DataGrid* grid = w.DBGridEh1;
        auto begin = [&] {
            w.runCommand(QStringLiteral("tbNew"));
            w.cbeClient->setText(QStringLiteral("甲公司"));
            w.actAdd->trigger();
            grid->setFocus();
            grid->setCurrentCell(0, grid->positionOfColumn(grid->columnOfField(QStringLiteral("F_GoodCode"))));
            QApplication::processEvents();
        };

        // One document, in rounds (so that both figures see the same load and the same document
        // size): the baseline, a known code and Enter (the cursor moves on to the quantity), then,
        // not timed, the quantity and Enter (the cursor back in the code cell of a new line); then a
        // scan. Every fourth scan is of a goods scanned before, the others of new goods.
        begin();
        QList<double> typed, scanned;
        QList<int> onDocument;
        QElapsedTimer t;
        for (int i = 0; i < scans; ++i) {
            t.start();
            typeAndEnter(&w, code((i + 2000) * 13 % goods));
            QApplication::processEvents();
            typed << t.nsecsElapsed() / 1e6;
            typeAndEnter(&w, QStringLiteral("1"));
            QApplication::processEvents();

            int g;
            if (i % 4 == 3) {
                g = onDocument.at(i / 4 % onDocument.size());
            } else {
                g = (onDocument.size() + 1000) * 13 % goods;
                onDocument << g;
            }
            t.start();
            typeAndEnter(&w, barCode(g));
            QApplication::processEvents();
            scanned << t.nsecsElapsed() / 1e6;
        }
        const QList<DocumentLine> lines = w.currentLines();
        int lineCount = 0;
        double quantity = 0;
        for (const DocumentLine& l : lines)
            if (!l.goodCode.isEmpty()) {
                ++lineCount;
                quantity += l.amount;
            }
        w.runCommand(QStringLiteral("tbCancel"));
        setMessageService(previous);

        const double base = Bench::median(typed), med = Bench::median(scanned), p90 = percentile(scanned, 0.9),
                     worst = *std::max_element(scanned.cbegin(), scanned.cend());
        std::printf("engine %s, %d goods, %d scans\n", pg ? "postgres" : "sqlite", goods, scans);
        std::printf("typed code + Enter: median %.2f ms, 90%% %.2f ms, slowest %.2f ms\n", base, percentile(typed, 0.9),
                    *std::max_element(typed.cbegin(), typed.cend()));
        std::printf("scan + Enter:       median %.2f ms (%.2fx), 90%% %.2f ms (%.2fx), slowest %.2f ms (%.2fx)\n", med,
                    med / base, p90, p90 / base, worst, worst / base);
        std::printf("document: %d lines, quantity %.0f\n", lineCount, quantity);
        if (args.contains(QStringLiteral("--each"))) {
            for (int i = 0; i < scans; ++i)
                std::printf("%s%.1f/%.1f", i % 10 ? " " : "\n", typed.at(i), scanned.at(i));
            std::printf("\n");
        }
        // A line per code typed and per distinct goods scanned; a unit per code typed and per scan.
        if (messages.shown > 0 || lineCount != scans + onDocument.size() || int(quantity) != 2 * scans) {
            std::fprintf(stderr, "wrong result (%d messages, last: %s)\n", messages.shown, qPrintable(messages.last));
            rc = 1;
        }
    }
    if (pg)
        Bench::dropPg(s);
    return rc;
}
