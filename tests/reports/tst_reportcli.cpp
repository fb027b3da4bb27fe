// tarvo-cli report, run as scripts run it: the built executable against the fixture database, on
// both engines.

#include "ReportFixture.h"

#include "AppState.h"
#include "IniFile.h"
#include "TestDb.h"
#include "ZipEntry.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QXmlStreamReader>
#include <QtTest>

// Runs the built tarvo-cli "report" command as a child process against the fixture database and
// checks its exit status, standard output, standard error and the files it writes. Qt Test runs
// the private slots in declaration order: initTestCase writes the first fixture and m_ini, the
// cases up to pdf see that fixture alone, and books() adds the second fixture from newOptions on.
class TestReportCli : public QObject
{
    Q_OBJECT

    QString m_ini;

    // The outcome of one run. exitCode stays -1 when the process does not finish in time or does
    // not exit normally, so it never matches an expected 0, 1 or 2.
    struct Run
    {
        int exitCode = -1;
        QByteArray out;
        QString err;
    };

    // Starts tarvo-cli from the test executable's own folder with "--config <m_ini> report" put in
    // front of the given arguments. On a 60-second timeout it returns the default Run with empty
    // output, so the case fails instead of hanging.
    Run cli(const QStringList& args)
    {
        QProcess p;
        p.setProgram(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tarvo-cli")));
        p.setArguments(QStringList{QStringLiteral("--config"), m_ini, QStringLiteral("report")} + args);
        p.start();
        Run r;
        if (!p.waitForFinished(60000))
            return r;
        // A crash counts as -1 rather than whatever exit code the process left behind.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        // Standard output stays raw bytes because the JSON and CSV cases compare it byte for byte;
        // standard error is decoded only so it can be searched for messages.
        r.out = p.readAllStandardOutput();
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // Every path a case writes or reads is under TestDb::baseDir, the folder that also holds the
    // Config.ini.
    QString file(const QString& name) const { return QDir(TestDb::baseDir()).filePath(name); }

private slots:
    void initTestCase()
    {
        // The database is rebuilt and the first fixture written before the ini is made, so every
        // CLI run in the early cases reads exactly these documents.
        TestDb::fresh();
        ReportFixture::write();
        // A Config.ini naming the test database (a relative SQLite name is relative to its folder).
        m_ini = file(QStringLiteral("Config.ini"));
        QFile::remove(m_ini);
        IniFile ini(m_ini);
        QVERIFY(TestDb::settings().writeToIni(ini));
    }

    void list()
    {
        // With --list, each line is "key<TAB>caption<TAB>options". The fixed count of 17 fails if
        // a report is added to or dropped from the catalogue.
        const Run r = cli({QStringLiteral("--list")});
        QCOMPARE(r.exitCode, 0);
        const QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 17);
        // The options must appear in this exact order, which is the order scripts see.
        QVERIFY(lines.contains(QStringLiteral("xiaoshoutotal\t销售出货汇总\t--from --to --client --goods-code --goods-name "
                                              "--category --depot --group")));
        QVERIFY(lines.contains(QStringLiteral("skxiaoshoucx\t销售收款查询\t--from --to --client --account --checked")));
    }

    void json()
    {
        // No --format is given, and the output is parsed as JSON below.
        const Run r = cli({QStringLiteral("xiaoshoutotal"), QStringLiteral("--group"), QStringLiteral("client"),
                           QStringLiteral("--to"), QStringLiteral("2024-02-10")});
        QCOMPARE(r.exitCode, 0);
        // The byte prefix checks that "report" and "caption" come first in the output. A parsed
        // QJsonObject sorts its keys, so that order can only be checked on the raw bytes.
        QVERIFY2(r.out.startsWith("{\"report\":\"xiaoshoutotal\",\"caption\":\"销售出货汇总\""), r.out.constData());
        QJsonParseError pe;
        const QJsonObject o = QJsonDocument::fromJson(r.out, &pe).object();
        QCOMPARE(pe.error, QJsonParseError::NoError);
        QCOMPARE(o.value(QStringLiteral("columns")).toArray(),
                 QJsonArray({QJsonObject{{"field", "F_client"}, {"title", "购货客户"}},
                             QJsonObject{{"field", "F_TotalPrice"}, {"title", "金额"}}}));
        QCOMPARE(o.value(QStringLiteral("rows")).toArray(),
                 QJsonArray({QJsonObject{{"F_client", "乙's 公司"}, {"F_TotalPrice", 40}},
                             QJsonObject{{"F_client", "甲公司"}, {"F_TotalPrice", 98}}}));
        // The footer is the column sum of the two rows: 40 + 98 = 138.
        QCOMPARE(o.value(QStringLiteral("footer")).toObject(), (QJsonObject{{"F_TotalPrice", 138}}));
    }

    void csv()
    {
        // Return documents alone: one data row under the header. Its total is negative (-15) and
        // its empty F_KPdate is written as nothing between the commas.
        const Run r = cli({QStringLiteral("outxiaoshoudeptcx"), QStringLiteral("--kind"), QStringLiteral("return"),
                           QStringLiteral("--format"), QStringLiteral("csv")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(QString::fromUtf8(r.out),
                 QStringLiteral("F_checkFlag,F_OLDcode,F_code,F_makeDate,F_Client,F_depot,F_date,F_totalprice,F_flag,"
                                "F_KPtype,F_KPdate,F_KPcode,F_KPflag\n"
                                "0,R-1,XTD1,2024-02-20,甲公司,一部,2024-02-20,-15,2,增值税,,KP-XTD1,0\n"));
    }

    // Exit 2 marks a command-line mistake (an option the report lacks, a bad date or choice, an
    // unknown report or format, pdf without --out). Exit 1 marks a refusal by the report's own
    // checks. message only has to be a substring of standard error.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // The message also lists the options the report does accept.
        QTest::newRow("filter-the-window-lacks")
            << QStringList{"xiaoshoutotal", "--account", "工行"} << 2
            << "报表 xiaoshoutotal 没有 --account；它接受：--from --to --client --goods-code --goods-name --category --depot --group";
        // Month 13 makes the date invalid, and the message names the option that carried it.
        QTest::newRow("bad-date") << QStringList{"xiaoshoudetail", "--from", "2024-13-01"} << 2 << "--from";
        QTest::newRow("bad-choice") << QStringList{"xiaoshoutotal", "--group", "month"} << 2 << "--group";
        QTest::newRow("bad-bucket") << QStringList{"xiaoshoupricefx", "--bucket", "week"} << 2 << "--bucket";
        QTest::newRow("toggle-the-window-lacks")
            << QStringList{"outchangefx", "--show-completed"} << 2 << "报表 outchangefx 没有 --show-completed";
        QTest::newRow("unknown-report") << QStringList{"nosuchreport"} << 2 << "nosuchreport";
        QTest::newRow("unknown-format") << QStringList{"suppletotal", "--format", "html"} << 2 << "--format";
        QTest::newRow("pdf-without-out") << QStringList{"suppletotal", "--format", "pdf"} << 2 << "--out";
        // A client of spaces alone counts as no client, so the report's required-client check
        // refuses it.
        QTest::newRow("required-client") << QStringList{"skchangedetailfx1", "--client", "  "} << 1 << "请输入客户！";
        // A text longer than the column it filters matches nothing: refused with a message (100,000
        // characters gave SQLite's raw "pattern too complex" and took PostgreSQL 12–25 s a report).
        QTest::newRow("client-of-100000-characters")
            << QStringList{"xiaoshoutotal", "--client", QString(100000, QLatin1Char('x'))} << 1
            << "“客户”不能超过 255 个字符！";
        QTest::newRow("goods-name-longer-than-its-column")
            << QStringList{"xiaoshoudetail", "--goods-name", QString(256, QChar(0x6C34))} << 1
            << "“货品名称”不能超过 255 个字符！";
        // The account column holds 50 characters, so 51 is one too many.
        QTest::newRow("account-longer-than-its-column")
            << QStringList{"skxiaoshoucx", "--account", QString(51, QLatin1Char('a'))} << 1 << "不能超过 50 个字符！";
    }

    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const Run r = cli(args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // A refused run writes nothing to standard output, so a script reading it never gets
        // partial data.
        QVERIFY(r.out.isEmpty());
    }

    // The table is renamed for this one run and renamed back before any assertion. A failing
    // QCOMPARE returns from the slot, and if it came first the later cases would run without
    // depotD.
    void failedQuery()
    {
        // The line table is missing: the query fails, says why, and the exit status says so.
        TestDb::exec(Sql("alter table depotD rename to depotD_away"));
        const Run r = cli({QStringLiteral("suppledetail")});
        TestDb::exec(Sql("alter table depotD_away rename to depotD"));
        QCOMPARE(r.exitCode, 1);
        // The match ignores case because PostgreSQL folds unquoted identifiers to lower case in
        // its messages.
        QVERIFY2(r.err.contains(QStringLiteral("depotD"), Qt::CaseInsensitive), qPrintable(r.err));
    }

    void xlsx()
    {
        const QString out = file(QStringLiteral("ledger.xlsx"));
        // The file is removed first so one left by an earlier run cannot pass the checks.
        QFile::remove(out);
        const Run r = cli({QStringLiteral("suppledetail"), QStringLiteral("--goods-code"), QStringLiteral("G2"),
                           QStringLiteral("--from"), QStringLiteral("2024-02-01"), QStringLiteral("--format"),
                           QStringLiteral("xlsx"), QStringLiteral("--out"), out});
        QCOMPARE(r.exitCode, 0);
        // The check searches the sheet's raw XML, so these titles and texts must be written into
        // the sheet itself. A kind must show as its name (销售退货), not its code.
        const QString strings = QString::fromUtf8(readZipEntry(out, "xl/worksheets/sheet1.xml"));
        // Titles and the texts the grid shows: the kind names, not the codes.
        for (const char* s : {"货品编号", "业务类型", "期初结存", "销售退货", "期末结存", "XTD1"})
            QVERIFY2(strings.contains(QString::fromUtf8(s)), s);
    }

    void pdf()
    {
        const QString out = file(QStringLiteral("summary.pdf"));
        QFile::remove(out);
        const Run r = cli({QStringLiteral("xiaoshoutotal"), QStringLiteral("--group"), QStringLiteral("depot"),
                           QStringLiteral("--from"), QStringLiteral("2024-01-01"), QStringLiteral("--format"),
                           QStringLiteral("pdf"), QStringLiteral("--out"), out});
        QCOMPARE(r.exitCode, 0);
        QProcess p;
        // This needs pdftotext on the PATH; "-" sends the extracted text to standard output.
        p.start(QStringLiteral("pdftotext"), {out, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        // With no --to, the caption's range ends at 记帐最后一天 instead of a date.
        for (const char* s : {"部门出货汇总", "统计日期：自 2024-01-01 至 记帐最后一天", "销售部门", "一部", "二部"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), qPrintable(text));
    }

    // The options of the receivables and analyses, on their own documents (written last: the cases
    // above read the first fixture alone).
    void newOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("csv");
        // The only matching client has nothing but zeros, so without --show-zero the CSV is the
        // header line alone.
        QTest::newRow("zero-rows-hidden")
            << QStringList{"outchangefx", "--client", "戊", "--from", "2024-04-01"} << "F_Unit,F_Begin,F_Enter,F_Out,F_End\n";
        QTest::newRow("zero-rows-on-show-zero")
            << QStringList{"outchangefx", "--client", "戊", "--from", "2024-04-01", "--show-zero"}
            << "F_Unit,F_Begin,F_Enter,F_Out,F_End\n戊公司,0,0,0,0\n";
        // Running balance: 120 + 200 = 320, then 320 − 20 = 300, then 300 − 80 = 220. Each row's
        // opening is the previous row's closing.
        QTest::newRow("running-balance")
            << QStringList{"skchangedetailfx1", "--client", "丙公司", "--from", "2024-04-01", "--to", "2024-04-30"}
            << "F_makedate,F_goodcode,F_beginPrice,F_enterPrice,F_outPrice,F_endPrice\n"
               "2024-04-02,XSD102,120,200,0,320\n2024-04-10,XTD101,320,-20,0,300\n2024-04-20,YFD101,300,0,80,220\n";
        // A delivery in October against an order made earlier: 0 ordered and 2 delivered gives −2
        // outstanding. The row shows only because --show-completed is given.
        QTest::newRow("order-delivered-against-an-earlier-order")
            << QStringList{"xiaoshouddtotal", "--client", "癸公司", "--from", "2024-10-01", "--show-completed"}
            << "F_client,F_OLDcode,F_code,F_name,F_type,F_spec,F_unit,F_rate,F_yinWG,F_yiWG,F_yiTH,F_weiWG\n"
               "癸公司,XDD301,G5,五号货,\\\\礼品,规格,个,1,0,2,0,-2\n";
        // Bucketed by document date into 中 (days 11–20) and limited to returns: the amount shows
        // positive (12) while the quantity keeps its sign (−1).
        QTest::newRow("ten-day-by-document-date-returns")
            << QStringList{"xiaoshoupricefx", "--client", "辛", "--bucket", "tenday", "--date-basis", "date", "--kind", "return"}
            << "F_MakeDate,F_TempDate,F_Sale,F_amount\n2024-08 中,2024-08-11,12,-1\n";
    }

    void newOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, csv);
        // From here on, the second fixture is present.
        books();
        // "--format csv" is appended to every case's arguments, so each expected text is the whole
        // CSV output.
        const Run r = cli(args + QStringList{"--format", "csv"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(QString::fromUtf8(r.out), csv);
    }

    void xlsxNumbers()
    {
        // Money and quantities are numbers a spreadsheet can sum, each in its column's number
        // format; texts stay texts, a date a date, the absent date of a document never invoiced
        // blank as the window shows it.
        books();
        const QString out = file(QStringLiteral("invoicing.xlsx"));
        QFile::remove(out);
        const Run r = cli({QStringLiteral("kpxiaoshoudetailtj"), QStringLiteral("--from"), QStringLiteral("2024-05-01"),
                           QStringLiteral("--to"), QStringLiteral("2024-05-31"), QStringLiteral("--client"),
                           QStringLiteral("庚"), QStringLiteral("--format"), QStringLiteral("xlsx"), QStringLiteral("--out"), out});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // The first row holds the column titles, and columns are looked up by title. A missing
        // title gives −1, which the check below rejects.
        const Workbook book = readWorkbook(out);
        QVERIFY(!book.rows.isEmpty());
        const QStringList titles = book.rows.first().texts;
        auto column = [&](const char* title) { return int(titles.indexOf(QString::fromUtf8(title))); };
        const int code = column("销售单号"), amount = column("金额"), quantity = column("数量"), kpDate = column("开票日期");
        QVERIFY(code >= 0 && amount >= 0 && quantity >= 0 && kpDate >= 0);
        QHash<QString, int> rowOf;
        // Maps each document code to its row index, starting at 1 to skip the title row. If a code
        // repeats, the later row wins.
        for (int i = 1; i < book.rows.size(); ++i)
            rowOf.insert(book.rows.at(i).texts.value(code), i);
        QVERIFY(rowOf.contains(QStringLiteral("XSD201")) && rowOf.contains(QStringLiteral("XSD202")));
        const Workbook::Row& invoiced = book.rows.at(rowOf.value(QStringLiteral("XSD201")));
        // QList::value gives false for an index past the row's end, so a missing cell reads as
        // "not numeric".
        QVERIFY(invoiced.numeric.value(amount) && invoiced.numeric.value(quantity));
        QCOMPARE(invoiced.texts.value(amount).toDouble(), 100.0);
        QCOMPARE(invoiced.texts.value(quantity).toDouble(), 10.0);
        // The amount's number format must contain the digit placeholder '0', so it is a numeric
        // format rather than text.
        QVERIFY2(book.formatOf(invoiced.styles.value(amount)).contains(QLatin1Char('0')),
                 qPrintable(book.formatOf(invoiced.styles.value(amount))));
        QVERIFY(invoiced.numeric.value(kpDate)); // a date cell: a day number in a date format
        // A date is stored as a day number; its format is recognised by containing "yy". Built-in
        // style 14 maps to "m/d/yy" in formatOf.
        QVERIFY(book.formatOf(invoiced.styles.value(kpDate)).contains(QLatin1String("yy")));
        QVERIFY(!invoiced.numeric.value(code));
        const Workbook::Row& never = book.rows.at(rowOf.value(QStringLiteral("XSD202")));
        // A document never invoiced leaves the invoice-date cell without a value, so its text is
        // empty.
        QCOMPARE(never.texts.value(kpDate), QString());
    }

    void absentInvoiceDateKeptInData()
    {
        // The stored "no date" stays what scripts read (CSV and JSON), whatever the window shows.
        books();
        const Run r = cli({QStringLiteral("kpxiaoshoudetailtj"), QStringLiteral("--from"), QStringLiteral("2024-05-04"),
                           QStringLiteral("--to"), QStringLiteral("2024-05-04"), QStringLiteral("--format"), QStringLiteral("csv")});
        QCOMPARE(r.exitCode, 0);
        const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The header plus the one document of that day.
        QCOMPARE(lines.size(), 2);
        const int at = int(lines.at(0).split(QLatin1Char(',')).indexOf(QStringLiteral("F_KPdate")));
        QVERIFY(at >= 0);
        // CSV keeps the stored placeholder date as it is, unlike the blank cell in the workbook.
        QCOMPARE(lines.at(1).split(QLatin1Char(',')).value(at), QStringLiteral("1900-08-14"));
    }

private:
    // The static flag makes the second fixture be written once per test run, whichever case calls
    // this first.
    void books()
    {
        // The flag is set only after writeBooks returns, so a later case calls writeBooks again if
        // an earlier call never got that far.
        static bool written = false;
        if (!written) {
            ReportFixture::writeBooks();
            written = true;
        }
    }

    // The first sheet of a workbook as its XML says: each row's cells in column order, whether each
    // is a number, and the number format of each cell's style.
    struct Workbook
    {
        // Three parallel lists indexed by zero-based column. Columns with no cell are padded with
        // an empty text, false and style 0.
        struct Row
        {
            QStringList texts;
            QList<bool> numeric;
            QList<int> styles;
        };
        QList<Row> rows;
        QHash<int, QString> formats; // numFmtId → format code (custom ones)
        QList<int> xfFormats;        // cell style → numFmtId
        // Resolves a cell style through cellXfs to its numFmtId, or 0 for an unknown style. Id 14
        // is the built-in date format; any other id is looked up among the custom formats, and an
        // id found in neither gives an empty string.
        QString formatOf(int style) const
        {
            const int id = xfFormats.value(style, 0);
            if (id == 14)
                return QStringLiteral("m/d/yy"); // the built-in date format
            return formats.value(id);
        }
    };

    // Reads three parts in turn: styles.xml for the formats, sharedStrings.xml for the text table,
    // then sheet1.xml. Each pass needs the one before it.
    static Workbook readWorkbook(const QString& path)
    {
        Workbook book;
        QXmlStreamReader styles(readZipEntry(path, "xl/styles.xml"));
        // xf elements also appear under cellStyleXfs. Only those inside cellXfs are the list that
        // a cell's "s" attribute indexes, so the flag limits collection to that block.
        bool inXfs = false;
        while (!styles.atEnd()) {
            styles.readNext();
            if (styles.isStartElement() && styles.name() == QLatin1String("numFmt"))
                book.formats.insert(styles.attributes().value(QLatin1String("numFmtId")).toInt(),
                                    styles.attributes().value(QLatin1String("formatCode")).toString());
            else if (styles.isStartElement() && styles.name() == QLatin1String("cellXfs"))
                inXfs = true;
            else if (styles.isEndElement() && styles.name() == QLatin1String("cellXfs"))
                inXfs = false;
            else if (inXfs && styles.isStartElement() && styles.name() == QLatin1String("xf"))
                book.xfFormats << styles.attributes().value(QLatin1String("numFmtId")).toInt();
        }
        QStringList shared;
        QXmlStreamReader strings(readZipEntry(path, "xl/sharedStrings.xml"));
        // Each t element is appended in document order, so a position in shared is the index a
        // cell of type "s" stores.
        while (!strings.atEnd())
            if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == QLatin1String("t"))
                shared << strings.readElementText();
        QXmlStreamReader sheet(readZipEntry(path, "xl/worksheets/sheet1.xml"));
        Workbook::Row row;
        QString type;
        int column = -1;
        while (!sheet.atEnd()) {
            sheet.readNext();
            if (sheet.isStartElement() && sheet.name() == QLatin1String("row")) {
                // A new row starts empty; it is appended once its end tag is read.
                row = Workbook::Row();
            } else if (sheet.isEndElement() && sheet.name() == QLatin1String("row")) {
                book.rows << row;
            } else if (sheet.isStartElement() && sheet.name() == QLatin1String("c")) {
                // "AB12": the letters give the column.
                const QString ref = sheet.attributes().value(QLatin1String("r")).toString();
                // Example "AB12": A gives 1, then B gives 1·26 + 2 = 28, and the loop stops at the
                // digit 1. The −1 below turns 28 into the zero-based column 27.
                column = 0;
                for (QChar ch : ref) {
                    if (!ch.isLetter())
                        break;
                    column = column * 26 + (ch.unicode() - 'A' + 1);
                }
                --column;
                // Pads any skipped columns so that every index up to this column exists.
                while (row.texts.size() <= column) {
                    row.texts << QString();
                    row.numeric << false;
                    row.styles << 0;
                }
                type = sheet.attributes().value(QLatin1String("t")).toString();
                row.styles[column] = sheet.attributes().value(QLatin1String("s")).toInt();
                // A cell with no "t" attribute, or with "n", holds a number; "s" and other types
                // count as not numeric.
                row.numeric[column] = type.isEmpty() || type == QLatin1String("n");
            } else if (sheet.isStartElement() && (sheet.name() == QLatin1String("v") || sheet.name() == QLatin1String("t"))) {
                const QString v = sheet.readElementText();
                // For shared strings, v is an index into the table read earlier; an index out of
                // range gives an empty text.
                row.texts[column] = type == QLatin1String("s") ? shared.value(v.toInt()) : v;
            }
        }
        return book;
    }
};

TARVO_DB_TEST_MAIN(TestReportCli)
#include "tst_reportcli.moc"
