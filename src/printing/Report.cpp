/*
 * Holds a report's layout, up to two bound data sets in slots 1 and 2, and named texts set by the
 * window, and turns them into a rendered report or a PDF. The layout comes from a template file,
 * from setTemplate, or, when neither gave one, from buildDefaultLayout, which layout() builds on
 * demand. While no template is loaded, each change to formats, texts or bindings discards the
 * built default so the next use rebuilds it. prepare applies the texts to a copy of the layout,
 * and saveTemplate writes whichever layout is current to the report's path.
 */
#include "Report.h"

#include "Clock.h"
#include "GridColumn.h"
#include "ReportLayouts.h"
#include "ReportPainter.h"

#include <QFileInfo>

Report::Report() = default;

bool Report::LoadFromFile(const QString& name, const QString& folder)
{
    // State is reset first, so a failed load leaves no layout from a previous report behind.
    m_name = name;
    m_error.clear();
    m_loaded = false;
    m_layout.reset();
    const QString found = FindTemplateFile(name, folder);
    if (found.isEmpty()) {
        // If no template is found, the path for a new one is still recorded, so saveTemplate can
        // create it later from the default layout.
        m_path = NewTemplatePath(name, folder);
        return false;
    }
    m_path = found;
    auto t = std::make_shared<ReportTemplate>();
    // On a read error, m_error holds the reason and m_path points at the file that failed.
    if (!t->load(found, &m_error))
        return false;
    m_layout = t;
    m_loaded = true;
    return true;
}

void Report::setTemplate(std::shared_ptr<ReportTemplate> layout, const QString& path)
{
    m_layout = std::move(layout);
    m_path = path;
    // Passing a null layout counts as "not loaded", so a default layout is built on the next use.
    m_loaded = m_layout != nullptr;
    m_error.clear();
    if (m_name.isEmpty() && !path.isEmpty())
        m_name = QFileInfo(path).fileName();
}

ReportTemplate& Report::layout()
{
    if (!m_layout)
        m_layout = buildDefaultLayout();
    return *m_layout;
}

void Report::setNumberFormats(const NumberFormats& formats)
{
    m_formats = formats;
    if (!m_loaded)
        m_layout.reset(); // a default layout formats its columns with them: build it again
}

void Report::setText(const QString& objectName, const QString& text)
{
    if (!m_loaded)
        m_layout.reset(); // a default layout lists the texts set: build it again
    // Names match without regard to case: setting "memcaption" replaces the text stored under
    // "MemCaption".
    for (auto& t : m_texts)
        if (t.first.compare(objectName, Qt::CaseInsensitive) == 0) {
            t.second = text;
            return;
        }
    m_texts.append({objectName, text});
}

QString Report::text(const QString& objectName) const
{
    for (const auto& t : m_texts)
        if (t.first.compare(objectName, Qt::CaseInsensitive) == 0)
            return t.second;
    return QString();
}

void Report::bind(int slot, std::shared_ptr<ReportDataSet> data, const QString& name)
{
    // Slots other than 1 and 2 are ignored without any error.
    if (slot != 1 && slot != 2)
        return;
    m_data[slot] = std::move(data);
    m_dataName[slot] = name;
    if (!m_loaded)
        m_layout.reset(); // a default layout shows the bound columns: build it again
}

std::shared_ptr<ReportDataSet> Report::dataSet(int slot) const
{
    return slot == 1 || slot == 2 ? m_data[slot] : nullptr;
}

QString Report::dataSetName(int slot) const
{
    if (slot != 1 && slot != 2)
        return QString();
    // Name precedence is the template's own name, then the name given to bind, then QryTable or
    // QryDetail.
    if (m_layout && !m_layout->dataSetName[slot].isEmpty())
        return m_layout->dataSetName[slot];
    if (!m_dataName[slot].isEmpty())
        return m_dataName[slot];
    return slot == 1 ? QStringLiteral("QryTable") : QStringLiteral("QryDetail");
}

QStringList Report::fieldExpressions() const
{
    QStringList out;
    for (int s = 1; s <= 2; ++s) {
        if (!m_data[s])
            continue;
        const QString n = dataSetName(s);
        // A column "code" in slot 1 named QryTable yields [QryTable."code"].
        for (const QString& c : m_data[s]->columnNames())
            out << QStringLiteral("[%1.\"%2\"]").arg(n, c);
    }
    return out;
}

RenderedReport Report::prepare() const
{
    // The texts are applied to a copy, so the kept layout is not changed. A text whose name
    // matches no object is dropped.
    auto copy = std::make_shared<ReportTemplate>(layout());
    for (const auto& t : m_texts)
        if (ReportObject* o = copy->object(t.first))
            o->text = t.second;
    return RenderReport(copy, m_data[1].get(), m_data[2].get());
}

bool Report::exportPdf(const QString& path, QString* error) const
{
    return ExportReportPdf(prepare(), path, error);
}

bool Report::saveTemplate(QString* error)
{
    if (m_path.isEmpty()) {
        if (error) *error = QStringLiteral("报表没有文件名，无法保存");
        return false;
    }
    if (!layout().save(m_path, error))
        return false;
    // Once saved, the layout counts as loaded, so later binds, texts or formats no longer discard
    // it.
    m_loaded = true;
    m_error.clear();
    return true;
}

QString Report::caption() const
{
    // Caption precedence is the layout's title, then the MemCaption text, then the report name
    // without its extension.
    if (m_layout && !m_layout->title.isEmpty())
        return m_layout->title;
    const QString c = text(QStringLiteral("MemCaption"));
    if (!c.isEmpty())
        return c;
    return QFileInfo(m_name).completeBaseName();
}

std::shared_ptr<ReportTemplate> Report::buildDefaultLayout() const
{
    TableReportDef def;
    // The texts the window set come under the title, each in an object of its name, so the designer
    // saves them where the window expects them. "MemCaption" is the title itself.
    def.title = text(QStringLiteral("MemCaption"));
    if (def.title.isEmpty())
        def.title = QFileInfo(QString(m_name).replace(u'\\', u'/')).completeBaseName();
    for (const auto& t : m_texts)
        if (t.first.compare(QStringLiteral("MemCaption"), Qt::CaseInsensitive) != 0)
            def.namedTexts.append({t.first, QString()});
    def.stretch = true;
    def.style.headerFont = QStringLiteral("宋体");

    // A second data set holds the lines of the first one's current row: the table shows the lines,
    // the header fields are listed above it.
    const int tableSlot = m_data[2] ? 2 : 1;
    const ReportDataSet* table = m_data[tableSlot].get();
    def.dataSetName = dataSetName(tableSlot);
    if (table) {
        for (const QString& c : table->columnNames()) {
            TableColumnDef col;
            col.field = c;
            col.caption = c;
            col.width = 25;
            col.sum = IsSummableField(c);
            col.format = FieldFormatFor(1, c, QString(), m_formats); // the grids' rules: quantity, price, amount
            if (!col.format.isEmpty())
                col.alignment = Qt::AlignRight | Qt::AlignVCenter;
            def.columns << col;
        }
    }
    // An empty table gets one placeholder column, so the built layout always has a column.
    if (def.columns.isEmpty()) {
        TableColumnDef none;
        none.caption = QStringLiteral("（没有数据）");
        none.width = 60;
        def.columns << none;
    }
    std::shared_ptr<ReportTemplate> t = BuildTableReport(def);
    t->dataSetName[1] = dataSetName(1);
    t->dataSetName[2] = dataSetName(2);
    if (tableSlot == 2) {
        if (ReportBand* b = t->band(BandType::MasterData))
            b->dataSet = 2;
        if (ReportBand* title = t->band(BandType::ReportTitle)) {
            // Header fields of the current row, three to a line.
            const double w = t->page.printableWidth() / 3;
            const QStringList cols = m_data[1] ? m_data[1]->columnNames() : QStringList();
            double y = title->height;
            for (int i = 0; i < cols.size(); ++i) {
                ReportObject o;
                o.name = t->uniqueName(QStringLiteral("Memo"));
                o.x = (i % 3) * w;
                o.y = y + (i / 3) * 5;
                o.width = w;
                o.height = 5;
                o.fontSize = 9;
                o.text = QStringLiteral("%1：[%2.\"%1\"]").arg(cols.at(i), dataSetName(1));
                title->objects << o;
            }
            // The title band grows by one 5-unit line per three fields, plus 2: seven fields need
            // (7+2)/3 = 3 lines, so it grows by 17.
            title->height = y + ((cols.size() + 2) / 3) * 5 + 2;
        }
    }
    return t;
}
