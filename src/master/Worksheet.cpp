/*
 * Reads Excel workbooks and hands the rows of one sheet to a SheetScan: the header names once,
 * then each data row holding only the columns the scan asked for. WorkbookReader::open picks
 * XlsReader (FreeXL) or XlsxReader (minizip) from the file's first bytes, and readSheet builds a
 * whole WorksheetTable on top of scanSheet. For .xlsx, ZipEntryDevice expands one entry under size
 * and ratio limits. XmlScanner tokenizes sheets and shared strings from it, while the small parts
 * go through QXmlStreamReader; shared strings and date styles are loaded at open and used during
 * every scan. RowSink maps wanted columns to slots, and a row callback that returns false ends the
 * scan with an empty error, which tells a stop from a failure.
 */
#include "Worksheet.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QXmlStreamReader>

#include <freexl.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>
#include <numeric>
#include <vector>

namespace WorksheetText {
// Only the first 40 characters of the reference are put in the message, so a huge attribute from a
// damaged file cannot make the text grow without bound.
QString BadCellReference(const QString& reference)
{
    return QStringLiteral("工作表中的单元格位置“%1”超出了 Excel 的范围（最大为 XFD1048576），文件可能已损坏或被篡改。")
        .arg(reference.left(40));
}

// `part` is an entry path, a sheet name or a file name, depending on which limit was exceeded.
QString TooLarge(const QString& part)
{
    return QStringLiteral("工作簿的“%1”展开后过大或压缩比异常，文件可能已损坏或被篡改，拒绝读取。").arg(part);
}
} // namespace WorksheetText

namespace {

// Excel's bounds: columns A … XFD, rows 1 … 1,048,576.
constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;
// What no real workbook needs: the expanded XML of one sheet, of the shared strings (held in
// memory, two bytes a character) and of the small parts (workbook, relations, styles).
constexpr qint64 kMaxSheetBytes = qint64(1) << 30;
// These caps are compared against the expanded size in bytes. Shared strings are capped far lower
// than sheets because all of them stay in memory for as long as the reader lives.
constexpr qint64 kMaxStringsBytes = qint64(128) << 20;
constexpr qint64 kMaxSmallPartBytes = qint64(32) << 20;
// Real worksheets compress about tenfold, very repetitive ones some dozens of times; a part that
// expands more than this many times, once it is larger than kRatioFloor, is a zip bomb.
constexpr qint64 kMaxRatio = 250;
// The ratio test only starts above 16 MiB of output. For example, 20 MiB expanded from 64 KiB is a
// ratio of 320, which fails; the same ratio at 1 MiB of output passes.
constexpr qint64 kRatioFloor = qint64(16) << 20;
// .xls: FreeXL holds the whole file and every cell of the open sheet in memory.
constexpr qint64 kMaxXlsFileBytes = qint64(128) << 20;
// 4 × 1024 × 1024 = 4,194,304 cells, compared against rows × columns computed in quint64 so that
// the product cannot overflow.
constexpr quint64 kMaxXlsCells = 4u * 1024u * 1024u;

// Column names the worksheet leaves blank get a name of their position, as a table reader would.
QString columnName(const QString& header, int index)
{
    // `index` counts from 0 and the generated name from 1: a blank third column becomes "F3".
    const QString h = header.trimmed();
    return h.isEmpty() ? QStringLiteral("F%1").arg(index + 1) : h;
}

// The header row's cells as column names, up to the last one that is not blank.
QStringList headerNames(QStringList cells)
{
    // Trailing blank headers are dropped, so the width, and with it the columns that can be
    // wanted, ends at the last named column; cells further right are never delivered.
    while (!cells.isEmpty() && cells.last().trimmed().isEmpty())
        cells.removeLast();
    for (int c = 0; c < cells.size(); ++c)
        cells[c] = columnName(cells.at(c), c);
    return cells;
}

// A '-' followed by 1 to 30 decimal digits; anything else, including "+5", "1.0" or an empty view,
// is refused.
bool plainInteger(QStringView t)
{
    if (t.startsWith(u'-'))
        t = t.mid(1);
    // The 30-digit cap keeps numberText from echoing arbitrarily long raw text.
    if (t.isEmpty() || t.size() > 30)
        return false;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// A number as a person typed it: the digits of a whole number (all of them: a code such as
// 1234567890123456789 must not become "1.23456789012346e+18"), otherwise up to 15 significant
// digits without an exponent. raw: the cell's own text of the number, when the file has one.
QString numberText(double v, QStringView raw = {})
{
    // The cell's own digits win over the double, so a long code keeps every digit even where the
    // double has lost some.
    if (plainInteger(raw))
        return raw.toString();
    // NaN and infinities have no digits to write; the raw text (possibly empty) stands in for
    // them.
    if (!std::isfinite(v))
        return raw.toString();
    // Whole values that fit in qint64 are written through the integer, so 3.0 becomes "3" rather
    // than "3.00000".
    if (v == std::floor(v) && std::fabs(v) < 9.2e18)
        return QString::number(qint64(v));
    // Whole values beyond the qint64 range are written in fixed notation with no decimals, so no
    // exponent ever appears.
    if (v == std::floor(v))
        return QString::number(v, 'f', 0);
    // 15 significant digits, written out in full, without the zeros at the end.
    const int intDigits = std::fabs(v) < 1 ? 0 : int(std::floor(std::log10(std::fabs(v)))) + 1;
    // The decimals are what is left of 15 significant digits after the integer part. For 0.1 +
    // 0.2: intDigits is 0, 15 decimals give "0.300000000000000", and trimming the zeros leaves
    // "0.3". For 123.456: 3 integer digits leave 12 decimals, which trim to "123.456".
    QString s = QString::number(v, 'f', std::clamp(15 - intDigits, 0, 20));
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    // A tiny negative such as -1e-20 rounds to "-0.000…" and trims to "-0", which is shown as "0".
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// Day number of the 1900 date system (1 = 1900-01-01, with the system's phantom 1900-02-29).
QString serialDateText(double serial)
{
    // Day 0 of the count is 1899-12-30, and the integer part of the serial is added to it as days.
    const QDate base(1899, 12, 30);
    const QDate d = base.addDays(qint64(std::floor(serial)));
    const double frac = serial - std::floor(serial);
    if (frac < 1e-9)
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    // The fraction of the day is rounded to whole seconds, so 0.5 gives 43200 s, which is
    // "12:00:00". A fraction below 1e-9 is written as a date alone.
    const int secs = int(std::lround(frac * 86400.0));
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           QTime(0, 0).addSecs(secs).toString(QStringLiteral("hh:mm:ss"));
}

// "AB12" -> column 27 (from 0), row 12 (from 1); false for anything beyond XFD1048576 or not a
// reference at all.
bool parseCellReference(QStringView ref, int* column, int* row)
{
    // Letters accumulate in base 26 with A = 1: "AB" gives 1 × 26 + 2 = 28, returned as column 27.
    // Lower case is accepted too.
    int col = 0, letters = 0;
    qsizetype i = 0;
    for (; i < ref.size(); ++i) {
        const QChar ch = ref.at(i);
        int v;
        if (ch >= u'A' && ch <= u'Z')
            v = ch.unicode() - 'A' + 1;
        else if (ch >= u'a' && ch <= u'z')
            v = ch.unicode() - 'a' + 1;
        else
            break;
        // More than three letters is refused before `col` can grow. "XFD" = 24 × 676 + 6 × 26 + 4
        // = 16384, exactly kMaxColumns.
        if (++letters > 3)
            return false;
        col = col * 26 + v;
    }
    if (letters == 0 || col > kMaxColumns)
        return false;
    qint64 r = 0;
    const qsizetype digitsAt = i;
    for (; i < ref.size(); ++i) {
        const QChar ch = ref.at(i);
        // Any character other than a digit after the letters fails, and so does a ninth digit,
        // which keeps `r` far inside qint64.
        if (ch < u'0' || ch > u'9' || i - digitsAt >= 8)
            return false;
        r = r * 10 + (ch.unicode() - '0');
    }
    // A reference with no digits ("AB"), row 0 or a row past kMaxRows is refused, and the outputs
    // are left untouched.
    if (i == digitsAt || r < 1 || r > kMaxRows)
        return false;
    *column = col - 1;
    *row = int(r);
    return true;
}

// Hands the rows of a sheet to a SheetScan: the header once (an empty one when the sheet has no
// first row), then the data rows with the wanted values only.
class RowSink
{
public:
    // The sink keeps a reference to the scan, so the SheetScan must outlive it; both readers
    // create it on the stack inside scanSheet.
    explicit RowSink(const SheetScan& scan) : m_scan(scan) {}

    void setHeader(const QStringList& cells)
    {
        // Only the first call counts. Both readers may reach here more than once (a header row,
        // then the end of the scan), and later calls are ignored.
        if (m_haveHeader)
            return;
        m_haveHeader = true;
        const QStringList names = headerNames(cells);
        m_width = int(names.size());
        // The scan's header callback returns column indices: its position i in that list becomes
        // slot i of each delivered row. Without a callback no column is wanted and rows come out
        // empty.
        const QList<int> wanted = m_scan.header ? m_scan.header(names) : QList<int>();
        // Indices outside 0 … width-1 are skipped but still count in m_wanted, so their slots stay
        // empty strings. If a column is listed twice, the later slot gets its value and the
        // earlier one stays empty.
        m_slotOf.assign(size_t(m_width), -1);
        for (int i = 0; i < wanted.size(); ++i)
            if (wanted.at(i) >= 0 && wanted.at(i) < m_width)
                m_slotOf[size_t(wanted.at(i))] = i;
        m_wanted = int(wanted.size());
    }
    bool haveHeader() const { return m_haveHeader; }
    int wantedCount() const { return m_wanted; }
    // The slot of a column's value in the row handed out; -1: not wanted.
    int slotOf(int column) const { return column < m_width ? m_slotOf[size_t(column)] : -1; }
    // Without a row callback every row is accepted; a false from the callback tells the reader to
    // stop.
    bool deliver(int number, const QStringList& values) { return !m_scan.row || m_scan.row(number, values); }

private:
    const SheetScan& m_scan;
    bool m_haveHeader = false;
    int m_width = 0;
    int m_wanted = 0;
    // Indexed by column, up to the header's width: the slot of that column, or -1.
    std::vector<int> m_slotOf;
};

// --- .xls through FreeXL -------------------------------------------------------------------------

QString xlsCellText(const FreeXL_CellValue& v)
{
    // FreeXL already hands dates and times over as text; only doubles go through numberText.
    // Empty, error and unknown cells become an empty string.
    switch (v.type) {
    case FREEXL_CELL_INT: return QString::number(v.value.int_value);
    case FREEXL_CELL_DOUBLE: return numberText(v.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: return QString::fromUtf8(v.value.text_value);
    default: return QString();
    }
}

// Reads a BIFF workbook through one FreeXL handle that stays open for the reader's lifetime; the
// sheet names in m_sheets are in FreeXL's sheet index order, which scanSheet relies on.
class XlsReader final : public WorkbookReader
{
public:
    ~XlsReader() override
    {
        if (m_handle)
            freexl_close(m_handle);
    }

    // Refuses files over kMaxXlsFileBytes, then checks every sheet's dimensions through a
    // metadata-only open before the full open that loads cells. It also refuses encrypted
    // workbooks and collects the sheet names.
    bool open(const QString& path, QString* error)
    {
        if (QFileInfo(path).size() > kMaxXlsFileBytes) {
            if (error) *error = WorksheetText::TooLarge(QFileInfo(path).fileName());
            return false;
        }
        // The sheets' sizes first, from a reading that holds no cells: FreeXL's full reading keeps
        // every cell of every sheet in memory.
        const QByteArray name = QFile::encodeName(path);
        const void* info = nullptr;
        // If this metadata open fails, the size check is simply skipped and the full open below
        // decides whether the file is readable.
        if (freexl_open_info(name.constData(), &info) == FREEXL_OK) {
            unsigned int count = 0;
            freexl_get_info(info, FREEXL_BIFF_SHEET_COUNT, &count);
            // A sheet whose selection or dimensions cannot be read is passed over here; only a
            // sheet whose cell count is known to be too large stops the open.
            for (unsigned short i = 0; i < count; ++i) {
                unsigned int rows = 0;
                unsigned short cols = 0;
                if (freexl_select_active_worksheet(info, i) == FREEXL_OK &&
                    freexl_worksheet_dimensions(info, &rows, &cols) == FREEXL_OK &&
                    quint64(rows) * quint64(cols) > kMaxXlsCells) {
                    freexl_close(info);
                    if (error) *error = WorksheetText::TooLarge(QFileInfo(path).fileName());
                    return false;
                }
            }
        }
        if (info)
            freexl_close(info);
        // On failure FreeXL may still have set a handle, which is closed and cleared so the
        // destructor does not close it again.
        if (freexl_open(name.constData(), &m_handle) != FREEXL_OK) {
            if (m_handle)
                freexl_close(m_handle);
            m_handle = nullptr;
            if (error) *error = QStringLiteral("not a readable .xls workbook");
            return false;
        }
        unsigned int flags = 0;
        // On this failure, as on the sheet-count failure below, m_handle stays set and is closed
        // by the destructor.
        if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &flags) == FREEXL_OK && flags == FREEXL_BIFF_OBFUSCATED) {
            if (error) *error = QStringLiteral("the workbook is encrypted");
            return false;
        }
        unsigned int count = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
            if (error) *error = QStringLiteral("not a readable .xls workbook");
            return false;
        }
        // A sheet FreeXL cannot name gets "Sheet" plus its 1-based position, so every index keeps
        // an entry and indexOf in scanSheet maps back to the right index.
        for (unsigned short i = 0; i < count; ++i) {
            const char* sheet = nullptr;
            if (freexl_get_worksheet_name(m_handle, i, &sheet) == FREEXL_OK && sheet)
                m_sheets << QString::fromUtf8(sheet);
            else
                m_sheets << QStringLiteral("Sheet%1").arg(i + 1);
        }
        return true;
    }

    QStringList sheetNames() const override { return m_sheets; }

    // Row 0 of the sheet is the header and row r is delivered as number r + 1, so the numbers are
    // 1-based like Excel's. Every data row is delivered, blank ones included.
    bool scanSheet(const QString& name, const SheetScan& scan, QString* error) const override
    {
        const qsizetype index = m_sheets.indexOf(name);
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (index < 0 || freexl_select_active_worksheet(m_handle, (unsigned short)index) != FREEXL_OK ||
            freexl_worksheet_dimensions(m_handle, &rows, &cols) != FREEXL_OK) {
            if (error) *error = QStringLiteral("worksheet %1 cannot be read").arg(name);
            return false;
        }
        // The dimensions are checked again here, because open skips sheets whose metadata could
        // not be read.
        if (quint64(rows) * quint64(cols) > kMaxXlsCells) {
            if (error) *error = WorksheetText::TooLarge(name);
            return false;
        }
        // Reads one cell into `out`; on a FreeXL error it sets the damage message and the scan
        // returns false.
        auto cell = [&](unsigned int r, unsigned short c, QString* out) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(m_handle, r, c, &v) != FREEXL_OK) {
                if (error) *error = QStringLiteral("worksheet %1 is damaged").arg(name);
                return false;
            }
            *out = xlsCellText(v);
            return true;
        };
        RowSink sink(scan);
        QStringList header;
        // An empty sheet (0 rows) gives an empty header, so the scan's header callback is still
        // called once.
        for (unsigned short c = 0; rows > 0 && c < cols; ++c) {
            QString v;
            if (!cell(0, c, &v))
                return false;
            header << v;
        }
        sink.setHeader(header);
        for (unsigned int r = 1; r < rows; ++r) {
            // Only the wanted columns are read from FreeXL; the other slots of the row stay empty
            // strings.
            QStringList values(sink.wantedCount());
            for (unsigned short c = 0; c < cols; ++c) {
                const int slot = sink.slotOf(c);
                if (slot >= 0 && !cell(r, c, &values[slot]))
                    return false;
            }
            // A refusal from the row callback returns false with the error cleared: a stop, not a
            // failure.
            if (!sink.deliver(int(r) + 1, values)) {
                if (error) error->clear();
                return false;
            }
        }
        return true;
    }

private:
    const void* m_handle = nullptr;
    QStringList m_sheets;
};

// --- .xlsx through minizip, QXmlStreamReader for the small parts, XmlScanner for the big ones ------------------------------------------------

// The current entry of an open zip file as a device, read as it is expanded, never more than
// `limit` bytes nor beyond the ratio limit; past either it fails with WorksheetText::TooLarge.
class ZipEntryDevice final : public QIODevice
{
public:
    // A compressed size of 0 is raised to 1 so that the ratio division in readData never divides
    // by zero. The device is opened read-only at once, so callers can read from it right away.
    ZipEntryDevice(unzFile zip, qint64 compressed, qint64 limit, const QString& part)
        : m_zip(zip), m_compressed(std::max<qint64>(compressed, 1)), m_limit(limit), m_part(part)
    {
        QIODevice::open(QIODevice::ReadOnly);
    }
    // Closes the zip entry opened by openEntry, so the device must not outlive the reader's zip
    // handle.
    ~ZipEntryDevice() override { unzCloseCurrentFile(m_zip); }

    bool isSequential() const override { return true; }
    // The reason the expansion stopped; empty when it ran to its end.
    const QString& failure() const { return m_failure; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (!m_failure.isEmpty())
            return -1;
        // Each read is capped at INT_MAX / 2 because minizip takes an unsigned count and returns
        // an int.
        const int n = unzReadCurrentFile(m_zip, data, unsigned(std::min<qint64>(maxSize, INT_MAX / 2)));
        if (n < 0) {
            m_failure = QStringLiteral("the workbook is damaged (%1)").arg(m_part);
            return -1;
        }
        m_total += n;
        // The limits are checked on the bytes actually expanded, not only on the sizes the zip
        // declares, so a header that lies about them is still caught. Once a failure is set, every
        // later read returns -1 at once.
        if (m_total > m_limit || (m_total > kRatioFloor && m_total / m_compressed > kMaxRatio)) {
            m_failure = WorksheetText::TooLarge(m_part);
            return -1;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    unzFile m_zip;
    qint64 m_compressed;
    qint64 m_limit;
    QString m_part;
    qint64 m_total = 0;
    QString m_failure;
};

// Shared strings in one buffer (a workbook of a million rows holds millions of them).
class SharedStrings
{
public:
    // Strings are stored one after another, and m_ends holds each one's end offset: appending "ab"
    // and then "c" gives the text "abc" and ends {2, 3}.
    void append(const QString& s)
    {
        m_text += s;
        m_ends.push_back(m_text.size());
    }
    qsizetype size() const { return qsizetype(m_ends.size()); }
    QString at(qsizetype i) const
    {
        if (i < 0 || i >= size())
            return QString();
        // String i runs from the end of string i-1 (or from 0) to its own end, so at(1) in the
        // example is mid(2, 1), which is "c". An index out of range gives an empty string.
        const qsizetype from = i == 0 ? 0 : m_ends[size_t(i - 1)];
        return m_text.mid(from, m_ends[size_t(i)] - from);
    }

private:
    QString m_text;
    std::vector<qsizetype> m_ends;
};

// The XML of the big parts (sheets, shared strings) read forward, token by token, straight from
// the expanding entry: a spreadsheet writes a small part of XML (elements, attributes, text,
// the five entities and character references, CDATA, comments), which this reads more than ten
// times faster than a general reader. A DOCTYPE (entity declarations) is refused; a token longer
// than kMaxToken fails the part, so that no element or text makes memory grow without bound.
class XmlScanner
{
public:
    // Finished is a clean end of input; Failed means error() holds the reason. The views returned
    // by name(), attribute() and text() point into the buffer and are valid only until the next
    // call of next(), which may compact or grow the buffer.
    enum Kind { StartTag, EndTag, Text, Finished, Failed };

    explicit XmlScanner(QIODevice* in) : m_in(in) {}

    Kind next()
    {
        // A self-closing tag was returned as a StartTag; its EndTag follows with the same name,
        // and the buffer is left unchanged.
        if (m_pendingEnd) { // the end of a self-closing element
            m_pendingEnd = false;
            return EndTag;
        }
        for (;;) {
            if (!ensure(1))
                return m_failed ? Failed : Finished;
            // Processing instructions and comments are skipped inside this loop; every other case
            // returns a token.
            if (m_buf.constData()[m_pos] != '<')
                return textToken();
            if (!ensure(2))
                return fail("unexpected end");
            const char second = m_buf.constData()[m_pos + 1];
            if (second == '?') {
                if (!skipPast("?>"))
                    return Failed;
            } else if (second == '!') {
                // Nine bytes are needed to tell "<![CDATA[" apart; any other "<!" form fails the
                // part.
                if (!ensure(9))
                    return fail("unexpected end");
                if (std::memcmp(m_buf.data() + m_pos, "<!--", 4) == 0) {
                    if (!skipPast("-->"))
                        return Failed;
                } else if (std::memcmp(m_buf.data() + m_pos, "<![CDATA[", 9) == 0) {
                    return cdata();
                } else {
                    return fail("DOCTYPE and declarations are not read");
                }
            } else {
                return tag();
            }
        }
    }

    // The element's name without its namespace prefix (StartTag, EndTag).
    QByteArrayView name() const { return m_name; }
    // True right after a self-closing StartTag, until next() returns its EndTag.
    bool selfClosing() const { return m_pendingEnd; }
    // An attribute of the start tag by its name without prefix, its value decoded; false when absent.
    bool attribute(QByteArrayView local, QByteArray* value) const
    {
        // Walks the key="value" pairs of the stored attribute text. Prefixes are dropped, so
        // "r:id" matches "id". Malformed text (no '=', an unquoted value, a missing closing quote)
        // ends the search with false.
        QByteArrayView a = m_attributes;
        while (!a.isEmpty()) {
            a = trimmedFront(a);
            const qsizetype eq = a.indexOf('=');
            if (eq < 0)
                return false;
            QByteArrayView key = a.first(eq).trimmed();
            if (const qsizetype colon = key.lastIndexOf(':'); colon >= 0)
                key = key.sliced(colon + 1);
            a = trimmedFront(a.sliced(eq + 1));
            if (a.isEmpty() || (a.front() != '"' && a.front() != '\''))
                return false;
            const char quote = a.front();
            const qsizetype close = a.indexOf(quote, 1);
            if (close < 0)
                return false;
            if (key == local) {
                *value = decode(a.sliced(1, close - 1));
                return true;
            }
            a = a.sliced(close + 1);
        }
        return false;
    }
    // The text of a Text token, decoded (UTF-8).
    QByteArray text() const { return m_textIsRaw ? m_text.toByteArray() : decode(m_text); }
    // Text without '&' (and all CDATA) is appended as it is, with no decoded copy; this path is
    // used when collecting cell and string text.
    void appendText(QByteArray* out) const
    {
        if (m_textIsRaw || !m_text.contains('&'))
            out->append(m_text);
        else
            out->append(decode(m_text));
    }
    QString error() const { return m_error; }

private:
    // Input is read 1 MiB at a time; a token (a tag, text or the search for a terminator) may use
    // up to 4 MiB of unread buffer before the part fails.
    static constexpr qsizetype kChunk = 1 << 20;
    static constexpr qsizetype kMaxToken = 4 << 20;

    static QByteArrayView trimmedFront(QByteArrayView v)
    {
        while (!v.isEmpty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '\n' || v.front() == '\r'))
            v = v.sliced(1);
        return v;
    }

    // Handles the five named entities and decimal or hex character references from 1 to 0x10FFFF,
    // written out as UTF-8: "&#x41;" gives "A". The ';' must come within 12 bytes of the '&'.
    // Decoding is done once, so "&amp;lt;" gives "&lt;".
    static QByteArray decode(QByteArrayView raw)
    {
        if (!raw.contains('&'))
            return raw.toByteArray();
        QByteArray out;
        out.reserve(raw.size());
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] != '&') {
                out += raw[i];
                continue;
            }
            const qsizetype semi = raw.indexOf(';', i);
            // A lone '&' (no ';' close enough) is copied through, and the scan goes on from the
            // next byte.
            if (semi < 0 || semi - i > 12) {
                out += raw[i];
                continue;
            }
            const QByteArrayView e = raw.sliced(i + 1, semi - i - 1);
            char32_t code = 0;
            if (e == "amp") code = '&';
            else if (e == "lt") code = '<';
            else if (e == "gt") code = '>';
            else if (e == "quot") code = '"';
            else if (e == "apos") code = '\'';
            else if (e.startsWith('#')) {
                bool ok = false;
                const uint v = e.startsWith("#x") || e.startsWith("#X") ? e.sliced(2).toUInt(&ok, 16) : e.sliced(1).toUInt(&ok, 10);
                code = ok && v > 0 && v <= 0x10FFFF ? char32_t(v) : 0;
            }
            if (!code) { // not an entity this reader knows: kept as it stands
                out += raw[i];
                continue;
            }
            out += QString::fromUcs4(&code, 1).toUtf8();
            // Resumes after the ';', so the entity's own characters are not copied again.
            i = semi;
        }
        return out;
    }

    // Only the first reason is kept; later failures keep m_failed set but do not overwrite it.
    Kind fail(const char* why)
    {
        m_failed = true;
        if (m_error.isEmpty())
            m_error = QString::fromLatin1(why);
        return Failed;
    }

    // At least n bytes from m_pos in the buffer; false at the end of the input (or a read failure).
    bool ensure(qsizetype n)
    {
        // Before growing, the bytes already consumed are dropped, so the buffer holds only the
        // unread part plus the new chunk. This is what invalidates the views of earlier tokens.
        while (m_buf.size() - m_pos < n) {
            if (m_eof || m_failed)
                return false;
            if (m_pos > 0) {
                m_buf.remove(0, m_pos);
                m_pos = 0;
            }
            const qsizetype before = m_buf.size();
            m_buf.resize(before + kChunk);
            const qint64 got = m_in->read(m_buf.data() + before, kChunk);
            m_buf.resize(before + std::max<qint64>(got, 0));
            // The buffer is first trimmed to what was actually read. A -1 from the device (a
            // ZipEntryDevice past its limits, for one) becomes "read failed"; callers check the
            // device's own failure first to report the real cause.
            if (got < 0) {
                fail("read failed");
                return false;
            }
            if (got == 0)
                m_eof = true;
        }
        return true;
    }

    // The offset (from m_pos) of the first byte of needle at or after `from`, reading on as needed.
    qsizetype find(QByteArrayView needle, qsizetype from)
    {
        for (;;) {
            // The search starts at `from`, relative to m_pos, and the offset returned is relative
            // to m_pos as well.
            const qsizetype at = QByteArrayView(m_buf).sliced(m_pos).indexOf(needle, from);
            if (at >= 0)
                return at;
            if (m_buf.size() - m_pos > kMaxToken) {
                fail("an element or text of the part is too long");
                return -1;
            }
            // The next search restarts needle.size() - 1 bytes before the end of what was
            // searched, so a terminator split across two chunks is still found.
            from = std::max<qsizetype>(0, m_buf.size() - m_pos - needle.size() + 1);
            // Asks for one byte more than is held, which forces a read; the end of input without a
            // match is "unexpected end".
            if (!ensure(m_buf.size() - m_pos + 1)) {
                if (!m_failed)
                    fail("unexpected end");
                return -1;
            }
        }
    }

    bool skipPast(const char* end)
    {
        const QByteArrayView e(end);
        // The search starts after the two-byte opener ("<?" or "<!"), so it looks for the
        // terminator from there on.
        const qsizetype at = find(e, 2);
        if (at < 0)
            return false;
        m_pos += at + e.size();
        return true;
    }

    Kind textToken()
    {
        const qsizetype at = find("<", 0);
        const qsizetype length = at < 0 ? m_buf.size() - m_pos : at;
        // When text runs to the end of input, find() reports "unexpected end", which is forgiven
        // here; any other failure (a token too long, a failed read) stays a failure.
        if (at < 0 && m_failed && m_error != QLatin1String("unexpected end"))
            return Failed;
        m_failed = false; // text running to the end of the input is allowed (trailing blanks)
        m_error.clear();
        m_text = QByteArrayView(m_buf).sliced(m_pos, length);
        m_textIsRaw = false;
        m_pos += length;
        return Text;
    }

    Kind cdata()
    {
        // The search starts past "<![CDATA[", and the text is the bytes between it and "]]>",
        // marked raw so that it is never entity-decoded.
        const qsizetype at = find("]]>", 9);
        if (at < 0)
            return Failed;
        m_text = QByteArrayView(m_buf).sliced(m_pos + 9, at - 9);
        m_textIsRaw = true;
        m_pos += at + 3;
        return Text;
    }

    Kind tag()
    {
        // The closing '>' outside quoted attribute values.
        qsizetype i = 1;
        char quote = 0;
        for (;;) {
            // `i` is kept across refills: bytes already scanned are not scanned again, and the
            // pointer is taken anew after each refill because ensure may move the buffer.
            if (m_buf.size() - m_pos <= i && !ensure(i + 1)) {
                if (!m_failed)
                    fail("unexpected end");
                return Failed;
            }
            if (i > kMaxToken)
                return fail("an element or text of the part is too long");
            const char* p = m_buf.constData() + m_pos;
            const qsizetype available = m_buf.size() - m_pos;
            bool found = false;
            for (; i < available; ++i) {
                const char c = p[i];
                // A '>' or '<' inside a quoted attribute value belongs to the value; a '<' outside
                // quotes means the tag was never closed.
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    found = true;
                    break;
                } else if (c == '<') {
                    return fail("a tag is not closed");
                }
            }
            if (found)
                break;
        }
        // The body is the text between '<' and '>'. For "<x:c r=\"A1\"/>" it is "x:c r=\"A1\"/":
        // the trailing '/' marks it self-closing, the name becomes "c", and the attributes are "
        // r=\"A1\"".
        QByteArrayView body = QByteArrayView(m_buf).sliced(m_pos + 1, i - 1);
        m_pos += i + 1;
        const bool end = body.startsWith('/');
        if (end)
            body = body.sliced(1);
        m_pendingEnd = !end && body.endsWith('/');
        if (m_pendingEnd)
            body.chop(1);
        qsizetype n = 0;
        while (n < body.size() && body[n] != ' ' && body[n] != '\t' && body[n] != '\n' && body[n] != '\r')
            ++n;
        m_name = body.first(n);
        if (const qsizetype colon = m_name.lastIndexOf(':'); colon >= 0)
            m_name = m_name.sliced(colon + 1);
        m_attributes = body.sliced(n);
        return end ? EndTag : StartTag;
    }

    QIODevice* m_in;
    QByteArray m_buf;
    qsizetype m_pos = 0;
    bool m_eof = false;
    bool m_failed = false;
    bool m_pendingEnd = false;
    bool m_textIsRaw = false;
    QByteArrayView m_name;
    QByteArrayView m_attributes;
    QByteArrayView m_text;
    QString m_error;
};

// Reads an OOXML workbook from one open zip handle. open loads the sheet list, the shared strings
// and the date styles; scanSheet then streams one sheet at a time and resolves string and date
// cells through them.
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
        // The workbook and its relations are both required. A part that is missing, rather than
        // too large, leaves the error empty and gets the generic message.
        if (!smallEntry("xl/workbook.xml", &workbook, error) || !smallEntry("xl/_rels/workbook.xml.rels", &rels, error)) {
            if (error && error->isEmpty()) *error = QStringLiteral("not a readable .xlsx workbook");
            return false;
        }
        // Maps each relationship Id to its Target; a sheet refers to its file only through this
        // Id.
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
                // Targets starting with '/' are paths from the zip root; all other targets are
                // taken as relative to "xl/". cleanPath then resolves any "..". A sheet whose Id
                // is unknown gets the path "xl", which scanSheet later fails to find.
                QString target = targets.value(rid);
                if (target.startsWith(QLatin1Char('/')))
                    target = target.mid(1);
                else
                    target = QStringLiteral("xl/") + target;
                m_sheets << x.attributes().value(QLatin1String("name")).toString();
                // m_sheets and m_sheetFiles are parallel lists: the same index gives a sheet's
                // name and its entry path.
                m_sheetFiles << QDir::cleanPath(target);
            }
        }
        if (x.hasError() || m_sheets.isEmpty()) {
            if (error) *error = QStringLiteral("not a readable .xlsx workbook");
            return false;
        }
        // Shared strings are optional. Styles are optional too, but a styles part that exceeds its
        // limits fails the open.
        if (!readSharedStrings(error))
            return false;
        QByteArray styles;
        QString stylesError;
        if (smallEntry("xl/styles.xml", &styles, &stylesError))
            readStyles(styles);
        else if (!stylesError.isEmpty()) {
            if (error) *error = stylesError;
            return false;
        }
        return true;
    }

    QStringList sheetNames() const override { return m_sheets; }

    bool scanSheet(const QString& name, const SheetScan& scan, QString* error) const override
    {
        const qsizetype index = m_sheets.indexOf(name);
        QString why;
        std::unique_ptr<ZipEntryDevice> in;
        if (index >= 0)
            in = openEntry(m_sheetFiles.at(index).toUtf8().constData(), kMaxSheetBytes, name, &why);
        if (!in) {
            if (error) *error = why.isEmpty() ? QStringLiteral("worksheet %1 cannot be read").arg(name) : why;
            return false;
        }
        RowSink sink(scan);
        XmlScanner x(in.get());
        int rowNumber = 0;   // of the row being read; 0 outside a row
        int lastRow = 0;     // the last row read
        int nextCol = 0;
        bool anyCell = false;
        QStringList header, values;
        QByteArray attr;
        auto fail = [&](const QString& message) {
            if (error) *error = message;
            return false;
        };
        // Row 1 becomes the header. Any other row is delivered only if it had at least one cell;
        // rows without cells are left out, and readSheet fills the gaps.
        auto endRow = [&] {
            if (rowNumber == 1)
                sink.setHeader(header);
            else if (anyCell && !sink.deliver(rowNumber, values))
                return false;
            lastRow = rowNumber;
            rowNumber = 0;
            return true;
        };
        for (XmlScanner::Kind k; (k = x.next()) != XmlScanner::Finished;) {
            if (k == XmlScanner::Failed)
                break;
            // A </row> with no row open is ignored. A stop from the row callback returns false
            // with the error cleared.
            if (k == XmlScanner::EndTag && x.name() == "row" && rowNumber > 0) {
                if (!endRow()) {
                    if (error) error->clear();
                    return false;
                }
                continue;
            }
            if (k != XmlScanner::StartTag)
                continue;
            if (x.name() == "row") {
                const bool given = x.attribute("r", &attr);
                bool ok = true;
                // A row without an r attribute takes the number after the last one read. A number
                // that is not an integer or is outside 1 … kMaxRows fails the scan.
                const qint64 n = given ? attr.toLongLong(&ok) : lastRow + 1;
                if (!ok || n < 1 || n > kMaxRows)
                    return fail(WorksheetText::BadCellReference(QStringLiteral("行 %1").arg(QString::fromUtf8(attr))));
                // Rows come in order: each row is handed out once, as it is read.
                if (n <= lastRow)
                    return fail(QStringLiteral("worksheet %1 is damaged: row %2 out of order").arg(name).arg(n));
                rowNumber = int(n);
                // A sheet whose first row is missing still gets its header callback, with no
                // names, before the first data row.
                if (rowNumber > 1 && !sink.haveHeader())
                    sink.setHeader({}); // no first row: no column names
                nextCol = 0;
                anyCell = false;
                if (rowNumber > 1)
                    values = QStringList(sink.wantedCount());
                // A self-closing row holds no cells; its EndTag is consumed here and the row is
                // ended at once.
                if (x.selfClosing()) {
                    x.next(); // its end
                    if (!endRow()) {
                        if (error) error->clear();
                        return false;
                    }
                }
            } else if (x.name() == "c" && rowNumber > 0) {
                // A cell without r takes the column after the previous cell. A reference that
                // names another row fails, because values are collected for the current row only.
                int col = nextCol, row = rowNumber;
                if (x.attribute("r", &attr) &&
                    (!parseCellReference(QString::fromLatin1(attr), &col, &row) || row != rowNumber))
                    return fail(WorksheetText::BadCellReference(QString::fromUtf8(attr)));
                if (col >= kMaxColumns)
                    return fail(WorksheetText::BadCellReference(QStringLiteral("%1 列").arg(col + 1)));
                nextCol = col + 1;
                anyCell = true;
                QByteArray type, style;
                x.attribute("t", &type);
                x.attribute("s", &style);
                // Slot -2 marks a header cell: every cell of row 1 is kept whatever the scan
                // wants. -1 marks a column nobody wants, whose content is only skipped.
                const int slot = rowNumber == 1 ? -2 : sink.slotOf(col);
                QString v;
                // On failure the loop is left, and the checks after it report the cause: first the
                // device, then the scanner, then a row left open.
                if (!cellValue(x, slot != -1, type, style.toInt(), &v))
                    break; // the scanner failed: reported below
                if (slot == -2) {
                    while (header.size() <= col)
                        header << QString();
                    header[col] = v;
                } else if (slot >= 0) {
                    values[slot] = v;
                }
            }
        }
        // The device's failure is the root cause when the expansion stopped, so it comes before
        // the scanner's "read failed".
        if (!in->failure().isEmpty())
            return fail(in->failure());
        if (!x.error().isEmpty())
            return fail(QStringLiteral("worksheet %1 is damaged: %2").arg(name, x.error()));
        if (rowNumber > 0)
            return fail(QStringLiteral("worksheet %1 is damaged: row %2 is not closed").arg(name).arg(rowNumber));
        if (!sink.haveHeader())
            sink.setHeader(rowNumber == 1 ? header : QStringList());
        return true;
    }

private:
    // Opens an entry for reading as it expands; nullptr when it is missing (error empty) or its
    // declared size is beyond the limits (error set).
    std::unique_ptr<ZipEntryDevice> openEntry(const char* name, qint64 limit, const QString& part, QString* error) const
    {
        if (unzLocateFile(m_zip, name, 0) != UNZ_OK)
            return nullptr;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return nullptr;
        // Sizes come from the zip's central directory and are capped into qint64. These are only
        // the declared sizes; ZipEntryDevice checks the bytes actually expanded against the same
        // limits.
        const qint64 declared = qint64(std::min<quint64>(info.uncompressed_size, quint64(LLONG_MAX)));
        const qint64 packed = qint64(std::max<quint64>(info.compressed_size, 1));
        if (declared > limit || (declared > kRatioFloor && declared / packed > kMaxRatio)) {
            if (error) *error = WorksheetText::TooLarge(part);
            return nullptr;
        }
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            return nullptr;
        return std::make_unique<ZipEntryDevice>(m_zip, qint64(info.compressed_size), limit, part);
    }

    // A small part read whole; false when missing (error empty) or beyond the limits (error set).
    bool smallEntry(const char* name, QByteArray* out, QString* error) const
    {
        // The error is cleared first, so that callers can tell a missing part (false with an empty
        // error) from one over the limits.
        if (error) error->clear();
        std::unique_ptr<ZipEntryDevice> in = openEntry(name, kMaxSmallPartBytes, QLatin1String(name), error);
        if (!in)
            return false;
        *out = in->readAll();
        if (!in->failure().isEmpty()) {
            if (error) *error = in->failure();
            return false;
        }
        return true;
    }

    // The text of all <t> of an element (rich runs joined; phonetic hints left out). x is on the
    // element's start and ends on its end; false when the scanner failed.
    static bool textOf(XmlScanner& x, QByteArray* out)
    {
        out->clear();
        if (x.selfClosing())
            return x.next() == XmlScanner::EndTag;
        // `depth` counts open elements from the starting one, and `phonetic` counts rPh elements
        // that are open, so text inside <t> within <rPh> is left out. For example,
        // <si><r><t>ab</t></r><r><t>c</t></r></si> gives "abc".
        int depth = 1, phonetic = 0;
        bool inT = false;
        for (XmlScanner::Kind k; depth > 0;) {
            k = x.next();
            if (k == XmlScanner::Failed || k == XmlScanner::Finished)
                return false;
            if (k == XmlScanner::StartTag) {
                const bool self = x.selfClosing();
                if (x.name() == "rPh")
                    ++phonetic;
                else if (x.name() == "t" && !phonetic)
                    inT = true;
                ++depth;
                // No depth change is needed here: the EndTag that next() returns right after this
                // decrements depth again.
                if (self) { // its end comes next
                    continue;
                }
            } else if (k == XmlScanner::EndTag) {
                if (x.name() == "rPh")
                    --phonetic;
                else if (x.name() == "t")
                    inT = false;
                --depth;
            } else if (k == XmlScanner::Text && inT) {
                x.appendText(out);
            }
        }
        return true;
    }

    // The value of a cell; x is on the <c> start and ends on its end. keep false: the cell is not
    // wanted, its content is only passed over. False when the scanner failed.
    bool cellValue(XmlScanner& x, bool keep, const QByteArray& type, int style, QString* out) const
    {
        out->clear();
        if (x.selfClosing())
            return x.next() == XmlScanner::EndTag;
        QByteArray v, inlineText;
        bool haveV = false, inV = false;
        int depth = 1;
        while (depth > 0) {
            const XmlScanner::Kind k = x.next();
            if (k == XmlScanner::Failed || k == XmlScanner::Finished)
                return false;
            if (k == XmlScanner::StartTag) {
                // The inline string is collected by textOf, which ends on </is>, so depth is left
                // as it was. For a cell that is not kept, <is> goes through the generic path and
                // its text is ignored.
                if (keep && x.name() == "is") {
                    if (!textOf(x, &inlineText))
                        return false;
                    continue;
                }
                // Only text directly inside <v> is collected; an element inside <v> would end the
                // text run.
                inV = x.name() == "v";
                haveV = haveV || inV;
                if (!x.selfClosing())
                    ++depth;
                else
                    x.next(), inV = false;
            } else if (k == XmlScanner::EndTag) {
                inV = false;
                --depth;
            } else if (k == XmlScanner::Text && inV && keep) {
                x.appendText(&v);
            }
        }
        // A cell that is not kept still has its content walked to </c>, so that the scanner stays
        // in step.
        if (!keep)
            return true;
        if (type == "inlineStr") {
            *out = QString::fromUtf8(inlineText);
            return true;
        }
        if (!haveV)
            return true;
        // An index that does not parse, or is out of range, gives an empty string through
        // SharedStrings::at.
        if (type == "s") {
            bool ok = false;
            const qsizetype i = v.trimmed().toLongLong(&ok);
            *out = ok ? m_shared.at(i) : QString();
            return true;
        }
        if (type == "b") {
            *out = v.trimmed() == "1" ? QStringLiteral("1") : QStringLiteral("0");
            return true;
        }
        const QString text = QString::fromUtf8(v);
        if (type == "str" || type == "e") {
            *out = text;
            return true;
        }
        // A number under a date style becomes a date; any other number goes to numberText along
        // with the trimmed raw text. A value that is not a number is kept as written.
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (!ok)
            *out = text;
        else if (style >= 0 && style < m_dateStyles.size() && m_dateStyles.at(style))
            *out = serialDateText(d);
        else
            *out = numberText(d, QStringView(text).trimmed());
        return true;
    }

    bool readSharedStrings(QString* error)
    {
        QString why;
        std::unique_ptr<ZipEntryDevice> in = openEntry("xl/sharedStrings.xml", kMaxStringsBytes,
                                                       QStringLiteral("sharedStrings.xml"), &why);
        if (!in) {
            if (!why.isEmpty() && error) *error = why;
            return why.isEmpty(); // a workbook without shared strings is fine
        }
        XmlScanner x(in.get());
        QByteArray text;
        bool ok = true;
        // Each <si> is appended in document order, so its position matches the index that "s"
        // cells use. The loop stops at the first failure.
        for (XmlScanner::Kind k; ok && (k = x.next()) != XmlScanner::Finished;) {
            if (k == XmlScanner::Failed)
                ok = false;
            else if (k == XmlScanner::StartTag && x.name() == "si") {
                ok = textOf(x, &text);
                m_shared.append(QString::fromUtf8(text));
            }
        }
        if (!in->failure().isEmpty()) {
            if (error) *error = in->failure();
            return false;
        }
        if (!ok || !x.error().isEmpty()) {
            if (error) *error = QStringLiteral("the workbook's strings are damaged");
            return false;
        }
        return true;
    }

    // A number format shows a date when its code has day, month or year letters outside quotes and
    // brackets; the built-in formats 14-22 and 45-47 are dates and times.
    static bool isDateFormat(int id, const QString& code)
    {
        // Built-in formats have no code in styles.xml, so they are known by id alone.
        if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47))
            return true;
        if (code.isEmpty())
            return false;
        // Letters inside "…" quotes or […] brackets do not count. "yyyy-mm-dd" is a date at its
        // first y; "[Red]0.00" is not.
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

    // Only xf entries inside cellXfs are counted, so the position of an xf in m_dateStyles is the
    // style index a cell's s attribute refers to. A custom format is known only if its numFmt
    // element comes before that xf.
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
    SharedStrings m_shared;
    QList<bool> m_dateStyles; // per cell style index
};

} // namespace

// Wants every header column, so each row arrives at full width. Rows are placed by number: row 2
// is rows[0]. progress is called every 1000th sheet row number, and a false from it stops the read
// with the error cleared.
bool WorkbookReader::readSheet(const QString& name, WorksheetTable* out, QString* error,
                               const std::function<bool(int row)>& progress) const
{
    out->columns.clear();
    out->rows.clear();
    int width = 0;
    SheetScan scan;
    scan.header = [&](const QStringList& columns) {
        out->columns = columns;
        width = int(columns.size());
        QList<int> all(width);
        std::iota(all.begin(), all.end(), 0);
        return all;
    };
    scan.row = [&](int number, const QStringList& values) {
        // Row numbers only increase, so padding up to number - 2 entries puts the row at index
        // number - 2. For example, with row 2 stored and row 5 arriving, two empty rows are added,
        // and row 5 lands at index 3.
        if (progress && number % 1000 == 0 && !progress(number))
            return false;
        // Rows the sheet leaves out are empty rows of the table.
        while (out->rows.size() < number - 2)
            out->rows << QStringList(width);
        out->rows << values;
        return true;
    };
    if (!scanSheet(name, scan, error))
        return false;
    // Trailing rows whose every value is empty are removed, whether they came from the sheet or
    // from padding.
    while (!out->rows.isEmpty() &&
           std::all_of(out->rows.last().begin(), out->rows.last().end(), [](const QString& v) { return v.isEmpty(); }))
        out->rows.removeLast();
    return true;
}

std::unique_ptr<WorkbookReader> WorkbookReader::open(const QString& path, QString* error)
{
    QByteArray magic;
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            if (error) *error = f.errorString();
            return nullptr;
        }
        // Eight bytes are read, and only their start chooses the reader; a shorter or unrecognized
        // file is refused as not a workbook.
        magic = f.read(8);
    }
    // These leading bytes route the file to XlsReader (FreeXL).
    if (magic.startsWith("\xD0\xCF\x11\xE0")) {
        auto r = std::make_unique<XlsReader>();
        if (r->open(path, error))
            return r;
        return nullptr;
    }
    // These leading bytes route the file to XlsxReader, which reads the file as a zip archive
    // through minizip.
    if (magic.startsWith("PK\x03\x04")) {
        auto r = std::make_unique<XlsxReader>();
        if (r->open(path, error))
            return r;
        return nullptr;
    }
    if (error) *error = QStringLiteral("not an Excel workbook");
    return nullptr;
}
