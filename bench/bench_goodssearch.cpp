// One keystroke in the goods list and in the goods picker with 50,000 goods: the statement the
// keystroke sends once the typing pauses and the grid's refresh (the count follows in the
// background and is not part of it; the count of the text typed before has come in, as it has
// after a typing pause, which is ten times as long), timed against a baseline in the same run: a bare read of the
// first 256 rows of the same search through the index, plus one repaint of the grid (the ratio is
// what to compare between machines). Each figure is the median of the rounds, with its spread
// (fastest–slowest).
//
// Then the same keystrokes typing pinyin initials into the name boxes of the list and the picker
// ("b", "bj", "bjb" … finds 笔记本), and the goods look-up by initials that a line's code column
// makes, each against the code search's baseline.
//
//   bench_goodssearch [--engine sqlite|postgres] [--goods N] [--rounds R] [--keep]
// --keep leaves the scratch database behind (SQLite: its folder) and prints where it is.
// PostgreSQL is reached through TARVO_TEST_PG ("host=… port=… user=… password=…").

#include "AppState.h"
#include "BenchSupport.h"
#include "ConnectionSettings.h"
#include "DataDm.h"
#include "DataGrid.h"
#include "DatabaseSetup.h"
#include "GoodsCatalogue.h"
#include "MasterList.h"
#include "NameInitials.h"
#include "NumberFormat.h"
#include "PinyinInitials.h"
#include "uDlgGoodXz.h"
#include "uFrmGoodGl.h"

#include <QApplication>
#include <QDir>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The nouns goods are named by, followed by a number: names of 2 to 4 characters whose initials
// spread over the alphabet as a shop's do.
const char* const kNouns[] = {"笔记本", "圆珠笔", "铅笔", "橡皮", "文件夹", "订书机", "打印纸", "墨盒", "计算器",
                              "胶水", "剪刀", "尺子", "信封", "便签", "白板笔", "档案盒", "复写纸", "回形针",
                              "矿泉水", "绿茶", "红茶", "咖啡", "饼干", "方便面", "牛奶", "酸奶", "果汁",
                              "洗衣液", "肥皂", "牙膏", "毛巾", "拖把", "垃圾袋", "纸巾", "电池", "插座", "灯泡"};
constexpr int kNounCount = int(sizeof(kNouns) / sizeof(kNouns[0]));

QString goodsName(int i)
{
    return QString::fromUtf8(kNouns[i % kNounCount]) + QString::number(i / kNounCount % 1000);
}

// 50,000 goods in 10 top-level categories of 10 subcategories each; codes "SP" + 6 digits.
bool fill(Database& db, int goods)
{
    Transaction t(db);
    for (int a = 1; a <= 10; ++a) {
        const QString top = QStringLiteral("类别%1").arg(a);
        if (!db.exec(Sql(QStringLiteral("insert into t_treecode(F_code,F_name,F_likecode,F_flag) values(?,?,?,'goodtype')"),
                         {QStringLiteral("%1").arg(a, 3, 10, QLatin1Char('0')), top, QStringLiteral("\\\\") + top})))
            return false;
        for (int b = 1; b <= 10; ++b) {
            const QString sub = QStringLiteral("子类%1-%2").arg(a).arg(b);
            if (!db.exec(Sql(QStringLiteral("insert into t_treecode(F_code,F_name,F_likecode,F_flag) values(?,?,?,'goodtype')"),
                             {QStringLiteral("%1%2").arg(a, 3, 10, QLatin1Char('0')).arg(b, 3, 10, QLatin1Char('0')), sub,
                              QStringLiteral("\\\\%1\\%2").arg(top, sub)})))
                return false;
        }
    }
    constexpr int kBatch = 500;
    for (int from = 0; from < goods; from += kBatch) {
        Sql ins(QStringLiteral("insert into t_goods(F_Code,F_Name,F_PyCode,F_Type,F_Spec,F_Unit,F_EnterPrice,F_SalePrice,"
                               "F_Depot,F_begAmount,F_Mem,F_Flag) values "));
        for (int i = from; i < qMin(goods, from + kBatch); ++i) {
            const int a = i % 10 + 1, b = (i / 10) % 10 + 1;
            ins.add(QLatin1String(i > from ? ",(?,?,?,?,?,?,?,?,?,?,?,?)" : "(?,?,?,?,?,?,?,?,?,?,?,?)"),
                    {QStringLiteral("SP%1").arg(i, 6, 10, QLatin1Char('0')), goodsName(i), PinyinInitials::of(goodsName(i)),
                     QStringLiteral("\\\\类别%1\\子类%1-%2").arg(a).arg(b), QStringLiteral("%1g").arg(100 + i % 900),
                     QStringLiteral("个"), Money::fromUnits(10000 + i % 5000 * 100), Money::fromUnits(12000 + i % 5000 * 100),
                     QStringLiteral("销售一部"), double(i % 200), QString(), i % 50 == 0});
        }
        if (!db.exec(ins))
            return false;
    }
    // The initials of every reading of the names, as the editors and the import write them.
    return NameInitials::FillMissing(db, QStringLiteral("t_goods"), nullptr) && t.commit();
}

// Lets the grids' counts of what was typed before come in, as the typing pause does.
void settle(std::initializer_list<DataGrid*> grids)
{
    QElapsedTimer waited;
    waited.start();
    QApplication::processEvents();
    for (DataGrid* grid : grids)
        while (grid->gridModel() && !grid->gridModel()->totalsKnown() && waited.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

QString spread(const QList<double>& v)
{
    if (v.isEmpty())
        return QString();
    return QStringLiteral("%1–%2").arg(*std::min_element(v.cbegin(), v.cend()), 0, 'f', 1)
        .arg(*std::max_element(v.cbegin(), v.cend()), 0, 'f', 1);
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
    const int rounds = opt("--rounds", QStringLiteral("15")).toInt();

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
        QElapsedTimer fillTime;
        fillTime.start();
        if (!fill(dm.db(), goods)) {
            std::fprintf(stderr, "fill failed: %s\n", qPrintable(dm.db().lastError()));
            return 1;
        }
        // As a live database stands once autovacuum has passed after a bulk load: on PostgreSQL the
        // visibility map lets the name indexes be read alone, and the partial indexes are judged by
        // their real size.
        dm.db().exec(Sql(pg ? "VACUUM ANALYZE" : "ANALYZE"));
        std::printf("engine %s, %d goods written in %.0f ms\n", pg ? "postgres" : "sqlite", goods,
                    fillTime.nsecsElapsed() / 1e6);
        BuildNumberFormats();

        // The goods list: the code search field, the root of the tree, typing "SP01234" key by key.
        TFrmGoodGl list;
        list.resize(1000, 600);
        list.show();
        QApplication::processEvents();
        list.tvTree->setCurrentItem(list.tvTree->topLevelItem(0));
        list.ComboBox1->setCurrentIndex(0);
        // The picker, opened for adding (the exclusion list empty).
        TDlgGoodXz picker(list.context());
        picker.resize(900, 560);
        picker.show();
        QApplication::processEvents();

        const QStringList keys = {QStringLiteral("S"), QStringLiteral("SP"), QStringLiteral("SP0"), QStringLiteral("SP01"),
                                  QStringLiteral("SP012"), QStringLiteral("SP0123"), QStringLiteral("SP01234")};
        std::printf("%-10s %8s | %9s %12s | %9s %12s %7s | %9s %12s %7s\n", "typed", "rows", "base ms", "spread",
                    "list ms", "spread", "ratio", "picker ms", "spread", "ratio");
        QList<double> listAll, pickAll, baseAll;
        for (const QString& typed : keys) {
            // Each round types the last key again: from one prefix shorter to this one. The typing
            // pause is not timed: the search it ends in is (RunQuery).
            const QString before = typed.chopped(1);
            QList<double> lm, pm, bm;
            MasterListFilter filter;
            filter.field = 0;
            filter.value = typed;
            Sql first = BuildMasterListQuery(GoodsListDef(), filter, &dm.db().dialect());
            first.add(QStringLiteral(" limit 256"));
            for (int r = 0; r < rounds; ++r) {
                QElapsedTimer t;
                t.start();
                {
                    QSqlQuery q;
                    dm.db().query(first, q, true);
                    const int n = q.record().count();
                    while (q.next())
                        for (int f = 0; f < n; ++f)
                            q.value(f);
                }
                list.DBGridEh1->viewport()->repaint();
                bm << t.nsecsElapsed() / 1e6;

                list.Edit1->setText(before);
                list.RunQuery();
                settle({list.DBGridEh1, picker.DBGridEh1});
                t.restart();
                list.Edit1->setText(typed);
                list.RunQuery(); // what the end of the typing pause runs
                list.DBGridEh1->viewport()->repaint();
                lm << t.nsecsElapsed() / 1e6;

                picker.edtCode->setText(before);
                picker.RunQuery();
                settle({list.DBGridEh1, picker.DBGridEh1});
                t.restart();
                picker.edtCode->setText(typed);
                picker.RunQuery();
                picker.DBGridEh1->viewport()->repaint();
                pm << t.nsecsElapsed() / 1e6;
                QApplication::processEvents(); // the counts arrive
            }
            settle({list.DBGridEh1, picker.DBGridEh1}); // the rows counted, for the figures below
            const double b = Bench::median(bm), l = Bench::median(lm), p = Bench::median(pm);
            baseAll << b;
            listAll << l;
            pickAll << p;
            std::printf("%-10s %8d | %9.2f %12s | %9.2f %12s %7.1f | %9.2f %12s %7.1f\n", qPrintable(typed),
                        list.recordCount(), b, qPrintable(spread(bm)), l, qPrintable(spread(lm)), l / b, p,
                        qPrintable(spread(pm)), p / b);
            // The list shows the goods in use, the picker every goods (none was added to its exclusion list).
            const Sql matching(QStringLiteral("select count(*) from t_goods where F_Code like ?"), {typed + QLatin1Char('%')});
            Sql inUse = matching;
            inUse.add(QStringLiteral(" and (F_Flag = 0 or F_Flag is null)"));
            const int all = dm.db().scalar(matching).toInt(), used = dm.db().scalar(inUse).toInt();
            if (list.recordCount() != used || picker.DBGridEh1->recordCount() != all) {
                std::fprintf(stderr, "%s: the list shows %d goods of %d, the picker %d of %d\n", qPrintable(typed),
                             list.recordCount(), used, picker.DBGridEh1->recordCount(), all);
                rc = 1;
            }
        }
        const double base = Bench::median(baseAll);
        std::printf("\nmedian keystroke: list %.2f ms (%.1fx baseline %.2f ms), picker %.2f ms (%.1fx baseline)\n",
                    Bench::median(listAll), Bench::median(listAll) / base, base, Bench::median(pickAll), Bench::median(pickAll) / base);

        // By initials: the name field of the list, the picker's name box (run as its 查询 does), and
        // the look-up a line's code column makes; each against the code search's baseline.
        list.ComboBox1->setCurrentIndex(1);
        picker.edtCode->clear(); // the code typed above would narrow the name search
        GoodsCatalogue store(dm.db());
        const QStringList initials = {QStringLiteral("b"), QStringLiteral("bj"), QStringLiteral("bjb"), QStringLiteral("bjb1"),
                                      QStringLiteral("bjb12"), QStringLiteral("bjb123")};
        std::printf("\nby initials (baseline %.2f ms)\n%-10s %8s | %9s %12s %7s | %9s %12s %7s | %9s %7s\n", base, "typed",
                    "rows", "list ms", "spread", "ratio", "picker ms", "spread", "ratio", "look-up", "ratio");
        QList<double> listPy, pickPy, lookPy;
        for (const QString& typed : initials) {
            const QString before = typed.chopped(1);
            QList<double> lm, pm, km;
            for (int r = 0; r < rounds; ++r) {
                QElapsedTimer t;
                list.Edit1->setText(before);
                list.RunQuery();
                settle({list.DBGridEh1, picker.DBGridEh1});
                t.start();
                list.Edit1->setText(typed);
                list.RunQuery();
                list.DBGridEh1->viewport()->repaint();
                lm << t.nsecsElapsed() / 1e6;

                picker.edtName->setText(before);
                picker.RunQuery();
                settle({list.DBGridEh1, picker.DBGridEh1});
                t.restart();
                picker.edtName->setText(typed);
                picker.RunQuery();
                picker.DBGridEh1->viewport()->repaint();
                pm << t.nsecsElapsed() / 1e6;
                QApplication::processEvents(); // the counts arrive

                t.restart();
                const GoodsByInitials found = store.byInitials(typed);
                km << t.nsecsElapsed() / 1e6;
                if (found.failed)
                    rc = 1;
            }
            settle({list.DBGridEh1, picker.DBGridEh1});
            const double l = Bench::median(lm), p = Bench::median(pm), k = Bench::median(km);
            listPy << l;
            pickPy << p;
            lookPy << k;
            std::printf("%-10s %8d | %9.2f %12s %7.1f | %9.2f %12s %7.1f | %9.2f %7.2f\n", qPrintable(typed),
                        list.recordCount(), l, qPrintable(spread(lm)), l / base, p, qPrintable(spread(pm)), p / base, k,
                        k / base);
            if (list.recordCount() == 0)
                rc = 1; // every prefix typed names some goods
        }
        std::printf("\nmedian keystroke by initials: list %.2f ms (%.1fx baseline), picker %.2f ms (%.1fx baseline), "
                    "look-up %.2f ms (%.2fx baseline)\n",
                    Bench::median(listPy), Bench::median(listPy) / base, Bench::median(pickPy),
                    Bench::median(pickPy) / base, Bench::median(lookPy), Bench::median(lookPy) / base);
    }
    if (!args.contains(QStringLiteral("--keep"))) {
        if (pg)
            Bench::dropPg(s);
    } else if (pg) {
        std::printf("kept database %s\n", qPrintable(s.database));
    } else {
        dir.setAutoRemove(false);
        std::printf("kept database %s\n", qPrintable(QDir(dir.path()).filePath(s.database)));
    }
    return rc;
}
