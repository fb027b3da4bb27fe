#include "Worksheet.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <freexl.h>
#include <minizip/unzip.h>

#include <cmath>

namespace {

// Column names the worksheet leaves blank get a name of their position, as a table reader would.
QString columnName(const QString& header, int index)
{
    const QString h = header.trimmed();
    return h.isEmpty() ? QStringLiteral("F%1").arg(index + 1) : h;
}

// Turns a grid of cells into the table: first row the names, trailing empty rows dropped, every
// row padded to the column count.
void toTable(QList<QStringList> grid, WorksheetTable* out)
{
    out->columns.clear();
    out->rows.clear();
    while (!grid.isEmpty()) {
        const QStringList& last = grid.last();
        if (std::all_of(last.begin(), last.end(), [](const QString& v) { return v.isEmpty(); }))
            grid.removeLast();
        else
            break;
    }
    if (grid.isEmpty())
        return;
    int width = 0;
    for (const QStringList& r : grid)
        width = std::max(width, int(r.size()));
    const QStringList& head = grid.first();
    for (int c = 0; c < width; ++c)
        out->columns << columnName(c < head.size() ? head.at(c) : QString(), c);
    for (qsizetype r = 1; r < grid.size(); ++r) {
        QStringList row = grid.at(r);
        while (row.size() < width)
            row << QString();
        out->rows << row;
    }
}

// A number as a person typed it: "12" for a whole number, otherwise the shortest exact form.
QString numberText(double v)
{
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

// Day number of the 1900 date system (1 = 1900-01-01, with the system's phantom 1900-02-29).
QString serialDateText(double serial)
{
    const QDate base(1899, 12, 30);
    const QDate d = base.addDays(qint64(std::floor(serial)));
    const double frac = serial - std::floor(serial);
    if (frac < 1e-9)
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    const int secs = int(std::lround(frac * 86400.0));
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           QTime(0, 0).addSecs(secs).toString(QStringLiteral("hh:mm:ss"));
}

// --- .xls through FreeXL -------------------------------------------------------------------------

class XlsReader final : public WorkbookReader
{
public:
    ~XlsReader() override
    {
        if (m_handle)
            freexl_close(m_handle);
    }

    bool open(const QString& path, QString* error)
    {
        if (freexl_open(QFile::encodeName(path).constData(), &m_handle) != FREEXL_OK) {
            m_handle = nullptr;
            if (error) *error = QStringLiteral("not a readable .xls workbook");
            return false;
        }
        unsigned int info = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
            if (error) *error = QStringLiteral("the workbook is encrypted");
            return false;
        }
        unsigned int count = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
            if (error) *error = QStringLiteral("not a readable .xls workbook");
            return false;
        }
        for (unsigned short i = 0; i < count; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(m_handle, i, &name) == FREEXL_OK && name)
                m_sheets << QString::fromUtf8(name);
            else
                m_sheets << QStringLiteral("Sheet%1").arg(i + 1);
        }
        return true;
    }

    QStringList sheetNames() const override { return m_sheets; }

    bool readSheet(const QString& name, WorksheetTable* out, QString* error) const override
    {
        const qsizetype index = m_sheets.indexOf(name);
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (index < 0 || freexl_select_active_worksheet(m_handle, (unsigned short)index) != FREEXL_OK ||
            freexl_worksheet_dimensions(m_handle, &rows, &cols) != FREEXL_OK) {
            if (error) *error = QStringLiteral("worksheet %1 cannot be read").arg(name);
            return false;
        }
        QList<QStringList> grid;
        grid.reserve(rows);
        for (unsigned int r = 0; r < rows; ++r) {
            QStringList row;
            row.reserve(cols);
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(m_handle, r, c, &v) != FREEXL_OK) {
                    if (error) *error = QStringLiteral("worksheet %1 is damaged").arg(name);
                    return false;
                }
                switch (v.type) {
                case FREEXL_CELL_INT: row << QString::number(v.value.int_value); break;
                case FREEXL_CELL_DOUBLE: row << numberText(v.value.double_value); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME: row << QString::fromUtf8(v.value.text_value); break;
                default: row << QString(); break;
                }
            }
            grid << row;
        }
        toTable(grid, out);
        return true;
    }

private:
    const void* m_handle = nullptr;
    QStringList m_sheets;
};

// --- .xlsx through minizip and QXmlStreamReader ------------------------------------------------

class XlsxReader final : public WorkbookReader
{
public:
    ~XlsxReader() override
    {
        if (m_zip)
            unzClose(m_zip);
    }

    bool open(const QString& path, QString* error)
    {
        m_zip = unzOpen64(QFile::encodeName(path).constData());
        if (!m_zip) {
            if (error) *error = QStringLiteral("not a readable .xlsx workbook");
            return false;
        }
        QByteArray workbook, rels;
        if (!entry("xl/workbook.xml", &workbook) || !entry("xl/_rels/workbook.xml.rels", &rels)) {
            if (error) *error = QStringLiteral("not a readable .xlsx workbook");
            return false;
        }
        QHash<QString, QString> targets;
        {
            QXmlStreamReader r(rels);
            while (!r.atEnd()) {
                r.readNext();
                if (r.isStartElement() && r.name() == QLatin1String("Relationship"))
                    targets.insert(r.attributes().value(QLatin1String("Id")).toString(),
                                   r.attributes().value(QLatin1String("Target")).toString());
            }
        }
        QXmlStreamReader x(workbook);
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("sheet")) {
                QString rid;
                for (const QXmlStreamAttribute& a : x.attributes())
                    if (a.name() == QLatin1String("id"))
                        rid = a.value().toString();
                QString target = targets.value(rid);
                if (target.startsWith(QLatin1Char('/')))
                    target = target.mid(1);
                else
                    target = QStringLiteral("xl/") + target;
                m_sheets << x.attributes().value(QLatin1String("name")).toString();
                m_sheetFiles << QDir::cleanPath(target);
            }
        }
        if (x.hasError() || m_sheets.isEmpty()) {
            if (error) *error = QStringLiteral("not a readable .xlsx workbook");
            return false;
        }
        QByteArray shared, styles;
        if (entry("xl/sharedStrings.xml", &shared) && !readSharedStrings(shared)) {
            if (error) *error = QStringLiteral("the workbook's strings are damaged");
            return false;
        }
        if (entry("xl/styles.xml", &styles))
            readStyles(styles);
        return true;
    }

    QStringList sheetNames() const override { return m_sheets; }

    bool readSheet(const QString& name, WorksheetTable* out, QString* error) const override
    {
        const qsizetype index = m_sheets.indexOf(name);
        QByteArray xml;
        if (index < 0 || !entry(m_sheetFiles.at(index).toUtf8().constData(), &xml)) {
            if (error) *error = QStringLiteral("worksheet %1 cannot be read").arg(name);
            return false;
        }
        QList<QStringList> grid;
        QXmlStreamReader x(xml);
        int rowIndex = -1;
        int nextCol = 0;
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            if (x.name() == QLatin1String("row")) {
                bool ok = false;
                const int r = x.attributes().value(QLatin1String("r")).toInt(&ok);
                rowIndex = ok && r > 0 ? r - 1 : rowIndex + 1;
                nextCol = 0;
                if (rowIndex > 1048576)
                    break;
                while (grid.size() <= rowIndex)
                    grid << QStringList();
            } else if (x.name() == QLatin1String("c") && rowIndex >= 0) {
                const QXmlStreamAttributes a = x.attributes();
                int col = columnIndex(a.value(QLatin1String("r")));
                if (col < 0)
                    col = nextCol;
                nextCol = col + 1;
                if (col > 16383)
                    continue;
                const QString value = cellValue(x, a.value(QLatin1String("t")).toString(),
                                                a.value(QLatin1String("s")).toInt());
                QStringList& row = grid[rowIndex];
                while (row.size() <= col)
                    row << QString();
                row[col] = value;
            }
        }
        if (x.hasError()) {
            if (error) *error = QStringLiteral("worksheet %1 is damaged: %2").arg(name, x.errorString());
            return false;
        }
        toTable(grid, out);
        return true;
    }

private:
    bool entry(const char* name, QByteArray* out) const
    {
        if (unzLocateFile(m_zip, name, 0) != UNZ_OK || unzOpenCurrentFile(m_zip) != UNZ_OK)
            return false;
        out->clear();
        char buf[65536];
        int n;
        while ((n = unzReadCurrentFile(m_zip, buf, sizeof buf)) > 0)
            out->append(buf, n);
        const bool ok = n == 0 && unzCloseCurrentFile(m_zip) == UNZ_OK;
        if (n < 0)
            unzCloseCurrentFile(m_zip);
        return ok;
    }

    // "AB12" -> 27; -1 when there is no reference.
    static int columnIndex(QStringView ref)
    {
        int col = 0, letters = 0;
        for (QChar ch : ref) {
            if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) {
                col = col * 26 + (ch.unicode() - 'A' + 1);
                ++letters;
            } else {
                break;
            }
        }
        return letters ? col - 1 : -1;
    }

    // The text of all <t> of an element (rich runs joined; phonetic hints left out). x is on the
    // element's start and ends on its end.
    static QString textOf(QXmlStreamReader& x)
    {
        QString text;
        const QString end = x.name().toString();
        int phonetic = 0;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
                if (x.name() == QLatin1String("rPh"))
                    ++phonetic;
                else if (x.name() == QLatin1String("t") && !phonetic)
                    text += x.readElementText();
            } else if (x.isEndElement()) {
                if (x.name() == QLatin1String("rPh"))
                    --phonetic;
                else if (x.name() == end)
                    break;
            }
        }
        return text;
    }

    QString cellValue(QXmlStreamReader& x, const QString& type, int style) const
    {
        QString v;
        bool haveV = false;
        QString inlineText;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
                if (x.name() == QLatin1String("v")) {
                    v = x.readElementText();
                    haveV = true;
                } else if (x.name() == QLatin1String("is")) {
                    inlineText = textOf(x);
                }
            } else if (x.isEndElement() && x.name() == QLatin1String("c")) {
                break;
            }
        }
        if (type == QLatin1String("inlineStr"))
            return inlineText;
        if (!haveV)
            return QString();
        if (type == QLatin1String("s")) {
            const int i = v.toInt();
            return i >= 0 && i < m_shared.size() ? m_shared.at(i) : QString();
        }
        if (type == QLatin1String("b"))
            return v.trimmed() == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
        if (type == QLatin1String("str") || type == QLatin1String("e"))
            return v;
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            return v;
        if (style >= 0 && style < m_dateStyles.size() && m_dateStyles.at(style))
            return serialDateText(d);
        return numberText(d);
    }

    bool readSharedStrings(const QByteArray& xml)
    {
        QXmlStreamReader x(xml);
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si"))
                m_shared << textOf(x);
        }
        return !x.hasError();
    }

    // A number format shows a date when its code has day, month or year letters outside quotes and
    // brackets; the built-in formats 14-22 and 45-47 are dates and times.
    static bool isDateFormat(int id, const QString& code)
    {
        if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47))
            return true;
        if (code.isEmpty())
            return false;
        bool quoted = false;
        int bracket = 0;
        for (QChar ch : code) {
            if (ch == QLatin1Char('"'))
                quoted = !quoted;
            else if (!quoted && ch == QLatin1Char('['))
                ++bracket;
            else if (!quoted && ch == QLatin1Char(']'))
                --bracket;
            else if (!quoted && !bracket && QStringLiteral("dDyY").contains(ch))
                return true;
        }
        return false;
    }

    void readStyles(const QByteArray& xml)
    {
        QHash<int, QString> custom;
        QXmlStreamReader x(xml);
        bool inCellXfs = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
                if (x.name() == QLatin1String("numFmt"))
                    custom.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                                  x.attributes().value(QLatin1String("formatCode")).toString());
                else if (x.name() == QLatin1String("cellXfs"))
                    inCellXfs = true;
                else if (inCellXfs && x.name() == QLatin1String("xf")) {
                    const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
                    m_dateStyles << isDateFormat(id, custom.value(id));
                }
            } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
    }

    unzFile m_zip = nullptr;
    QStringList m_sheets;
    QStringList m_sheetFiles;
    QStringList m_shared;
    QList<bool> m_dateStyles; // per cell style index
};

} // namespace

std::unique_ptr<WorkbookReader> WorkbookReader::open(const QString& path, QString* error)
{
    QByteArray magic;
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            if (error) *error = f.errorString();
            return nullptr;
        }
        magic = f.read(8);
    }
    if (magic.startsWith("\xD0\xCF\x11\xE0")) {
        auto r = std::make_unique<XlsReader>();
        if (r->open(path, error))
            return r;
        return nullptr;
    }
    if (magic.startsWith("PK\x03\x04")) {
        auto r = std::make_unique<XlsxReader>();
        if (r->open(path, error))
            return r;
        return nullptr;
    }
    if (error) *error = QStringLiteral("not an Excel workbook");
    return nullptr;
}
