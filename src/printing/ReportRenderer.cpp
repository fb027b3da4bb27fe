/*
 * Lays a template out onto pages. Renderer indexes the template's bands by type, then walks the
 * master rows: it opens and closes group levels, prints each master row with its linked detail
 * rows, and breaks the page when a band would run into the page footer. As the ReportExprContext,
 * it answers the text expressions it evaluates while placing objects: which data set a field
 * belongs to, the current row, page and line numbers, and the rows aggregates cover. All of this
 * comes from per-slot state (m_row, m_scope, m_line) that dataBands sets before each band is
 * printed. When any text uses TOTALPAGES, a dry pass runs first to count pages, and the
 * RenderedReport keeps the template alive so its items can point into it.
 */
#include "ReportRenderer.h"

#include "Clock.h"
#include "ReportDataSet.h"
#include "ReportExpression.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

QStringList RenderedReport::texts(int page) const
{
    QStringList out;
    if (page < 0 || page >= pages.size())
        return out;
    // Only text objects are listed, in the order they were placed.
    for (const RenderedItem& i : pages.at(page).items)
        if (i.object && i.object->kind == ObjectKind::Text)
            out << i.text;
    return out;
}

QList<RenderedItem> RenderedReport::itemsNamed(int page, const QString& name) const
{
    QList<RenderedItem> out;
    if (page < 0 || page >= pages.size())
        return out;
    // Names match case-insensitively and every matching item on the page is returned, for example
    // one per master row when the object sits in a data band.
    for (const RenderedItem& i : pages.at(page).items)
        if (i.object && i.object->name.compare(name, Qt::CaseInsensitive) == 0)
            out << i;
    return out;
}

namespace {

using RowSet = ReportExprContext::RowSet;

// Tolerance in millimetres for the fit tests, so a band ending exactly on the footer line is not
// pushed to the next page by rounding.
constexpr double Epsilon = 1e-6;

class Renderer : public ReportExprContext
{
public:
    // m_t is bound to *m_layout after the move, which relies on m_layout being declared before
    // m_t.
    Renderer(std::shared_ptr<const ReportTemplate> layout, const ReportDataSet* d1, const ReportDataSet* d2)
        : m_layout(std::move(layout)), m_t(*m_layout)
    {
        m_ds[1] = d1;
        m_ds[2] = d2;
        // Each text object's expression is parsed once and keyed by its address in the template,
        // and the same scan shows whether a dry pass is needed.
        for (const ReportBand& b : m_t.bands) {
            for (const ReportObject& o : b.objects)
                if (o.kind == ObjectKind::Text) {
                    auto it = m_texts.insert(&o, ReportText(o.text));
                    if (it->usesVariable(QStringLiteral("TOTALPAGES")))
                        m_needsTotalPages = true;
                }
            // Only the first band of each single type is used. Group headers and footers are
            // collected in template order and paired by their index as the group level.
            switch (b.type) {
            case BandType::ReportTitle: if (!m_title) m_title = &b; break;
            case BandType::PageHeader: if (!m_pageHeader) m_pageHeader = &b; break;
            case BandType::PageFooter: if (!m_pageFooter) m_pageFooter = &b; break;
            case BandType::MasterHeader: if (!m_masterHeader) m_masterHeader = &b; break;
            case BandType::MasterData: if (!m_master) m_master = &b; break;
            case BandType::MasterFooter: if (!m_masterFooter) m_masterFooter = &b; break;
            case BandType::DetailHeader: if (!m_detailHeader) m_detailHeader = &b; break;
            case BandType::DetailData: if (!m_detail) m_detail = &b; break;
            case BandType::DetailFooter: if (!m_detailFooter) m_detailFooter = &b; break;
            case BandType::GroupHeader: m_groupHeaders << &b; break;
            case BandType::GroupFooter: m_groupFooters << &b; break;
            case BandType::ReportSummary: if (!m_summary) m_summary = &b; break;
            }
        }
        for (const ReportBand* g : m_groupHeaders) {
            const QString c = g->condition.trimmed();
            // A condition without a bracket is taken as a bare field name and wrapped, so "Dept"
            // becomes "[Dept]".
            m_groupKeys << ReportText(c.contains(u'[') ? c : QStringLiteral("[%1]").arg(c));
        }
    }

    RenderedReport run()
    {
        // The dry pass places bands without evaluating text; since band heights are fixed, its
        // page breaks match the final pass. It records the page count that the final pass reports
        // for TOTALPAGES.
        if (m_needsTotalPages) {
            m_dry = true;
            pass();
            m_totalPages = int(m_out.pages.size());
            m_dry = false;
        }
        pass();
        // Storing the shared template keeps every RenderedItem::object pointer valid after the
        // Renderer is gone.
        m_out.layout = m_layout;
        m_out.warnings = m_warnings;
        return m_out;
    }

    // ---- ReportExprContext ----------------------------------------------------------------
    int dataSetOf(const QString& qualifier, const QString& field) const override
    {
        // Returns slot 1 or 2, or 0 when no bound data set has the field. An empty field asks only
        // for a data set: the band's own if bound, else slot 1, else none.
        const int bandDs = bandDataSet();
        if (field.isEmpty())
            return m_ds[bandDs] ? bandDs : (m_ds[1] ? 1 : 0);
        // A qualifier equal to a template data set name decides alone: if that set lacks the field
        // the result is 0 and no other set is tried.
        if (!qualifier.isEmpty()) {
            for (int s = 1; s <= 2; ++s)
                if (m_ds[s] && qualifier.compare(m_t.dataSetName[s], Qt::CaseInsensitive) == 0)
                    return m_ds[s]->columnIndex(field) >= 0 ? s : 0;
        }
        // No qualifier, or one the template does not name: the band's own data set first.
        if (m_ds[bandDs] && m_ds[bandDs]->columnIndex(field) >= 0)
            return bandDs;
        // The search ends with slot 1 and then slot 2, so a detail band can still read a master
        // column the detail set does not have.
        for (int s = 1; s <= 2; ++s)
            if (m_ds[s] && m_ds[s]->columnIndex(field) >= 0)
                return s;
        return 0;
    }

    ReportValue fieldValue(int ds, const QString& field) const override
    {
        const ReportDataSet* d = m_ds[ds];
        if (!d) return ReportValue();
        // A row override set through the expression code wins, then the row dataBands is printing,
        // then the data set's own current row.
        int row = m_override[ds] >= 0 ? m_override[ds] : m_row[ds];
        if (row < 0) row = d->currentRow();
        return ReportValue::fromVariant(d->value(row, field));
    }

    bool variable(const QString& name, ReportValue* value) const override
    {
        // PAGE# is the number of pages started so far, which is the current page because startPage
        // appends the page before placing its bands.
        if (name == QLatin1String("PAGE#")) *value = ReportValue::money(Money::fromUnits(qint64(m_out.pages.size()) * 10000));
        else if (name == QLatin1String("TOTALPAGES")) *value = ReportValue::money(Money::fromUnits(qint64(m_totalPages) * 10000));
        else if (name == QLatin1String("DATE")) *value = ReportValue::date(Today());
        else if (name == QLatin1String("TIME")) *value = ReportValue::text(Now().time().toString(QStringLiteral("hh:mm:ss")));
        else if (name == QLatin1String("LINE#")) {
            // LINE# is the 1-based position of the row within its band's data set: the master row
            // index plus one, or the running count within the current master row's details.
            const int ds = bandDataSet();
            *value = ReportValue::money(Money::fromUnits(qint64(m_line[ds]) * 10000));
        } else return false;
        return true;
    }

    RowSet aggregateRows(int ds) const override
    {
        // Aggregates run over whatever scope dataBands or startPage set for the slot before the
        // band was placed.
        return m_scope[ds];
    }

    void setRowOverride(int ds, int row) override
    {
        m_override[ds] = row;
    }

    void warn(const QString& text) override
    {
        // Each distinct warning is kept once, in the order first raised, across both passes.
        if (!m_warningSet.contains(text)) {
            m_warningSet.insert(text);
            m_warnings << text;
        }
    }

private:
    // Snapshot of a repeating header with the scopes and rows in effect when it was first printed.
    // Index 0 is unused, as in the other per-slot arrays.
    struct Repeat
    {
        const ReportBand* band;
        RowSet scope[3];
        int row[3];
    };

    // The data set a band works on: data bands their own; group, master header and footer bands
    // that of the master data band; detail header and footer that of the detail band.
    int bandDataSet() const
    {
        // With no band being placed, slot 1 is assumed. A band's explicit data set overrides the
        // choice by type.
        if (!m_band) return 1;
        if (m_band->dataSet > 0) return m_band->dataSet;
        switch (m_band->type) {
        case BandType::MasterHeader:
        case BandType::MasterFooter:
        case BandType::GroupHeader:
        case BandType::GroupFooter:
            return m_master ? m_master->effectiveDataSet() : 1;
        case BandType::DetailHeader:
        case BandType::DetailFooter:
            return m_detail ? m_detail->effectiveDataSet() : 2;
        default:
            return m_band->effectiveDataSet();
        }
    }

    RowSet allRows(int ds) const
    {
        // A full range from row 0 to rowCount, or an empty range for an unbound slot.
        return RowSet{0, m_ds[ds] ? m_ds[ds]->rowCount() : 0, nullptr};
    }

    void resetScope()
    {
        for (int s = 1; s <= 2; ++s)
            m_scope[s] = allRows(s);
    }

    double pageHeight() const { return m_t.page.pageSize().height(); }
    double footerTop() const
    {
        // Top of the page footer. For example, A4 with a 10 mm bottom margin and a 12 mm footer
        // gives 297 − 10 − 12 = 275 mm; without a footer it is the bottom margin line.
        return pageHeight() - m_t.page.marginBottom - (m_pageFooter ? m_pageFooter->height : 0);
    }

    void place(const ReportBand& b, double top)
    {
        // m_band tells the expression callbacks which band is being placed, and it is restored so
        // the caller's value is unchanged.
        const ReportBand* saved = m_band;
        m_band = &b;
        RenderedPage& page = m_out.pages.last();
        for (const ReportObject& o : b.objects) {
            RenderedItem item;
            item.object = &o;
            item.band = b.type;
            // Rectangles stay in millimetres from the paper corner: the object's offset plus the
            // left margin horizontally, and plus the band's top vertically.
            item.rect = QRectF(m_t.page.marginLeft + o.x, top + o.y, o.width, o.height);
            // In the dry pass text stays empty, which skips expression evaluation but not
            // placement.
            if (o.kind == ObjectKind::Text && !m_dry)
                item.text = m_texts.value(&o).evaluate(*this, o.format);
            page.items << item;
        }
        m_band = saved;
    }

    void startPage()
    {
        m_out.pages << RenderedPage();
        m_y = m_t.page.marginTop;
        // The report title opens only the first page, above the page header.
        if (m_out.pages.size() == 1 && m_title) {
            place(*m_title, m_y);
            m_y += m_title->height;
        }
        if (m_pageHeader) {
            place(*m_pageHeader, m_y);
            m_y += m_pageHeader->height;
        }
        if (!m_repeats.isEmpty()) {
            // Headers printed again carry the rows and sums they had when first printed.
            RowSet savedScope[3] = {{}, m_scope[1], m_scope[2]};
            int savedRow[3] = {-1, m_row[1], m_row[2]};
            for (const Repeat& r : std::as_const(m_repeats)) {
                for (int s = 1; s <= 2; ++s) {
                    m_scope[s] = r.scope[s];
                    m_row[s] = r.row[s];
                }
                place(*r.band, m_y);
                m_y += r.band->height;
            }
            for (int s = 1; s <= 2; ++s) {
                m_scope[s] = savedScope[s];
                m_row[s] = savedRow[s];
            }
        }
        // m_bodyTop marks where band content starts, and printBand uses it to recognise an empty
        // page.
        m_bodyTop = m_y;
    }

    void finishPage()
    {
        // The footer sits at a fixed position above the bottom margin, not after the last band.
        if (m_pageFooter)
            place(*m_pageFooter, footerTop());
    }

    // Prints a band at the current position, on a new page when it does not fit.
    void printBand(const ReportBand& b)
    {
        // A break needs both overflow and something already printed below the headers, so an
        // oversized band on an empty body prints anyway instead of opening pages without end. For
        // example, with the footer top at 275, m_y at 270 and an 8 mm band, 278 > 275, so the page
        // is closed and the band goes on the next one.
        if (m_y + b.height > footerTop() + Epsilon && m_y > m_bodyTop + Epsilon) {
            finishPage();
            startPage();
        }
        place(b, m_y);
        m_y += b.height;
    }

    // Prints a header and keeps it for the top of following pages when it repeats.
    void printHeader(const ReportBand& b)
    {
        // The snapshot is taken after printing, so later pages repeat the header with the scope it
        // was printed with. A page break caused by this very header does not print it twice,
        // because it joins m_repeats only afterwards.
        printBand(b);
        if (b.repeatOnNewPage) {
            Repeat r{&b, {{}, m_scope[1], m_scope[2]}, {-1, m_row[1], m_row[2]}};
            m_repeats << r;
        }
    }

    void dropRepeat(const ReportBand* b)
    {
        // The newest entry for that band is removed, searching from the end, which matches the
        // nesting order of headers.
        for (qsizetype i = m_repeats.size() - 1; i >= 0; --i)
            if (m_repeats.at(i).band == b) {
                m_repeats.remove(i);
                return;
            }
    }

    void pass()
    {
        // All per-pass state is reset so the dry and final passes lay out identically, and the
        // inherited aggregateCache is emptied as well.
        m_out = RenderedReport();
        aggregateCache.clear();
        m_repeats.clear();
        for (int s = 0; s < 3; ++s) {
            m_row[s] = -1;
            m_override[s] = -1;
            m_line[s] = 0;
        }
        resetScope();
        m_band = nullptr;
        startPage();
        dataBands();
        if (m_summary) {
            // The summary aggregates over all rows of both data sets.
            resetScope();
            printBand(*m_summary);
        }
        finishPage();
    }

    // Detail rows of one master row: those whose link field equals the master's, or all.
    const QList<int>* detailRows(int masterDs, int masterRow)
    {
        // The link index is built on the first call and reused for every master row and for both
        // passes.
        const ReportDataSet* d = m_ds[m_detail->effectiveDataSet()];
        if (!m_linkBuilt) {
            m_linkBuilt = true;
            const int n = d ? d->rowCount() : 0;
            // Without both link fields, every master row gets all detail rows.
            if (m_detail->masterField.isEmpty() || m_detail->detailField.isEmpty()) {
                for (int r = 0; r < n; ++r)
                    m_allDetail << r;
            } else {
                // Detail rows are grouped by the string form of the link value, so a master key
                // matches when the strings are equal. A missing detail column leaves the index
                // empty, so every master row then gets no details.
                const int c = d->columnIndex(m_detail->detailField);
                if (c < 0) warn(QStringLiteral("找不到明细关联字段 %1").arg(m_detail->detailField));
                for (int r = 0; c >= 0 && r < n; ++r)
                    m_detailByKey[ReportValue::fromVariant(d->value(r, c)).toString()] << r;
                m_linked = true;
            }
        }
        if (!m_linked)
            return &m_allDetail;
        const ReportDataSet* m = m_ds[masterDs];
        const QString key = ReportValue::fromVariant(m->value(masterRow, m_detail->masterField)).toString();
        const auto it = m_detailByKey.constFind(key);
        // A key absent from the index maps to the shared empty list. The returned pointer points
        // into members that do not change once the index is built.
        return it == m_detailByKey.constEnd() ? &m_noRows : &*it;
    }

    void dataBands()
    {
        // Without a master band, rows stays 0 and no master, group or detail band prints, though
        // the master header and footer still do.
        const int ms = m_master ? m_master->effectiveDataSet() : 1;
        const ReportDataSet* md = m_ds[ms];
        if (m_master && !md)
            warn(QStringLiteral("主项数据区没有绑定数据集 %1").arg(ms));
        const int rows = m_master && md ? md->rowCount() : 0;

        // Group keys of every row, per level, evaluated once.
        const int levels = int(m_groupHeaders.size());
        // keys[g][r] holds group level g's key for master row r. It is evaluated with m_band set
        // to that group header so the header's data set rules apply.
        QList<QStringList> keys(levels);
        for (int g = 0; g < levels; ++g) {
            m_band = m_groupHeaders.at(g);
            keys[g].reserve(rows);
            for (int r = 0; r < rows; ++r) {
                m_row[ms] = r;
                keys[g] << m_groupKeys.at(g).evaluate(*this);
            }
        }
        m_band = nullptr;
        // The first level whose group changes at row r (levels when none does).
        auto breakLevel = [&](int r) {
            // Row 0 and rows past the end report level 0.
            if (r == 0 || r >= rows) return 0;
            for (int g = 0; g < levels; ++g)
                if (keys[g][r] != keys[g][r - 1]) return g;
            return levels;
        };
        // Returns the exclusive end of the level-g group that starts at r; the group extends while
        // the next row breaks only at a deeper level. With level-0 keys A,A,B and level-1 keys
        // x,y,y, breakLevel(1) is 1 and breakLevel(2) is 0, so groupEnd(0,0) is 2 and
        // groupEnd(1,1) is 2.
        auto groupEnd = [&](int g, int r) {
            int e = r + 1;
            while (e < rows && breakLevel(e) > g) ++e;
            return e;
        };

        if (m_masterHeader) {
            resetScope();
            printHeader(*m_masterHeader);
        }
        QList<int> groupStart(levels, 0);
        for (int r = 0; r < rows; ++r) {
            const int level = breakLevel(r);
            // Groups close first, from the innermost level out to the breaking level, with the
            // previous row as their last row. New headers then open from that level inward, and
            // the first row opens every level.
            if (r > 0 && level < levels)
                closeGroups(level, r - 1, ms, groupStart);
            for (int g = (r == 0 ? 0 : level); g < levels; ++g) {
                groupStart[g] = r;
                resetScope();
                // A group header's aggregates cover only its own rows, found ahead of time by
                // groupEnd, while its fields show the group's first row.
                m_scope[ms] = RowSet{r, groupEnd(g, r), nullptr};
                m_row[ms] = r;
                printHeader(*m_groupHeaders.at(g));
            }
            m_row[ms] = r;
            m_line[ms] = r + 1;
            resetScope();
            const QList<int>* details = nullptr;
            const int dsd = m_detail ? m_detail->effectiveDataSet() : 2;
            // Details print only when a detail band exists, its data set is bound and differs from
            // the master's. The master band's aggregates over that set then run over the current
            // master row's detail rows.
            if (m_detail && m_ds[dsd] && dsd != ms) {
                details = detailRows(ms, r);
                m_scope[dsd] = RowSet{0, 0, details};
            }
            printBand(*m_master);
            if (details && !details->isEmpty()) {
                if (m_detailHeader) printHeader(*m_detailHeader);
                int line = 0;
                for (int d : *details) {
                    m_row[dsd] = d;
                    m_line[dsd] = ++line;
                    printBand(*m_detail);
                }
                // The detail header stops repeating once its rows are done. The detail footer
                // still sees the detail scope and the last detail row.
                if (m_detailHeader) dropRepeat(m_detailHeader);
                if (m_detailFooter) printBand(*m_detailFooter);
                // After the details, detail fields fall back to the data set's current row.
                m_row[dsd] = -1;
            }
        }
        // After the last row every open group closes, level 0 included.
        if (rows > 0)
            closeGroups(0, rows - 1, ms, groupStart);
        if (m_masterHeader)
            dropRepeat(m_masterHeader);
        if (m_masterFooter) {
            resetScope();
            printBand(*m_masterFooter);
        }
    }

    // Prints the footers of the groups from the innermost level down to `level`, ending at row last.
    void closeGroups(int level, int last, int ms, const QList<int>& groupStart)
    {
        // A group header without a footer at the same index still stops repeating.
        for (int g = int(m_groupHeaders.size()) - 1; g >= level; --g) {
            dropRepeat(m_groupHeaders.at(g));
            if (g < m_groupFooters.size()) {
                resetScope();
                // The scope runs from the group's start to last inclusive, so start 3 and last 7
                // cover rows 3 to 7, and fields show the group's last row.
                m_scope[ms] = RowSet{groupStart.at(g), last + 1, nullptr};
                m_row[ms] = last;
                printBand(*m_groupFooters.at(g));
            }
        }
    }

    std::shared_ptr<const ReportTemplate> m_layout;
    const ReportTemplate& m_t;
    // Index 0 is unused so slot numbers 1 and 2 index directly and 0 can mean no data set.
    const ReportDataSet* m_ds[3] = {nullptr, nullptr, nullptr};
    // Keyed by each object's address inside m_t, which stays valid while m_layout is held.
    QHash<const ReportObject*, ReportText> m_texts;
    QList<ReportText> m_groupKeys;
    bool m_needsTotalPages = false;
    bool m_dry = false;
    int m_totalPages = 0;

    const ReportBand* m_title = nullptr;
    const ReportBand* m_pageHeader = nullptr;
    const ReportBand* m_pageFooter = nullptr;
    const ReportBand* m_masterHeader = nullptr;
    const ReportBand* m_master = nullptr;
    const ReportBand* m_masterFooter = nullptr;
    const ReportBand* m_detailHeader = nullptr;
    const ReportBand* m_detail = nullptr;
    const ReportBand* m_detailFooter = nullptr;
    const ReportBand* m_summary = nullptr;
    QList<const ReportBand*> m_groupHeaders;
    QList<const ReportBand*> m_groupFooters;

    RenderedReport m_out;
    double m_y = 0;
    double m_bodyTop = 0;
    const ReportBand* m_band = nullptr;
    int m_row[3] = {-1, -1, -1};
    int m_override[3] = {-1, -1, -1};
    int m_line[3] = {0, 0, 0};
    RowSet m_scope[3];
    QList<Repeat> m_repeats;

    // m_linkBuilt guards the one-time build, and m_linked tells whether the keyed index or
    // m_allDetail applies.
    bool m_linkBuilt = false;
    bool m_linked = false;
    QList<int> m_allDetail;
    QList<int> m_noRows;
    QHash<QString, QList<int>> m_detailByKey;

    QStringList m_warnings;
    QSet<QString> m_warningSet;
};

} // namespace

RenderedReport RenderReport(std::shared_ptr<const ReportTemplate> layout, const ReportDataSet* data1,
                            const ReportDataSet* data2)
{
    // A null template is replaced by an empty one, which renders one blank page.
    if (!layout)
        layout = std::make_shared<ReportTemplate>();
    Renderer r(std::move(layout), data1, data2);
    return r.run();
}
