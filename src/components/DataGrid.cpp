/*
 * Implements the data grid: a QTableView over a GridModel, with its own header, footer and cell
 * delegate that all ask the grid for their per-column or per-row details. openQuery(), setFilter()
 * and setRows() fill the model and make the first row current. Header clicks cycle the grid's own
 * per-column sort markers and sort the model. The footer is a strip placed under the viewport by
 * updateGeometries(), and it repaints whenever sections resize or move, the view scrolls or the
 * model's totals change. Enter handling, cell buttons, the pop-up menu, and free functions that
 * load and save the column layout or export the rows complete the grid.
 */
#include "DataGrid.h"

#include "DataDm.h"
#include "GridFormat.h"
#include "GridLayout.h"
#include "Messages.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QRegularExpression>
#include <QStyledItemDelegate>

// --- header: a sort marker per column, not one for the whole header ---------------------------------

class GridHeader : public QHeaderView
{
public:
    // Clickable sections feed DataGrid::clickTitle; movable sections let the operator reorder
    // columns, and columns() reports that order.
    GridHeader(DataGrid* grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
    {
        setSectionsClickable(true);
        setSectionsMovable(true);
        setHighlightSections(false);
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override
    {
        if (!rect.isValid())
            return;
        QStyleOptionHeaderV2 opt;
        opt.rect = rect; // the option's text is fitted to this rectangle
        initStyleOptionForIndex(&opt, logical);
        opt.state |= QStyle::State_Horizontal; // the styles place the marker by it
        // The marker comes from the grid's own list, one per logical column, not from the header's
        // single sort indicator.
        const std::optional<Qt::SortOrder> m = m_grid->sortMarker(logical);
        opt.sortIndicator = QStyleOptionHeader::None;
        if (m) {
            // Only for the room: the style would draw its own arrow, whose direction differs between
            // platforms. The marker takes room from the title: fit the title again.
            opt.sortIndicator = QStyleOptionHeader::SortDown;
            // The label rectangle is measured with the indicator set, so it leaves out the room
            // the arrow needs. The title is elided to 4 pixels less than that width.
            const QRect label = style()->subElementRect(QStyle::SE_HeaderLabel, &opt, this);
            opt.text = opt.fontMetrics.elidedText(model()->headerData(logical, Qt::Horizontal).toString(),
                                                  Qt::ElideRight, label.width() - 4);
        }
        // The header as the style draws it (section, then title), and our marker: ▲ ascending,
        // ▼ descending, on every platform.
        painter->save();
        style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
        QStyleOptionHeaderV2 title = opt;
        title.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &opt, this);
        if (title.rect.isValid())
            style()->drawControl(QStyle::CE_HeaderLabel, &title, painter, this);
        if (m) {
            // The arrow is drawn as a primitive in the style's arrow rectangle, so its direction
            // depends only on the marker.
            QStyleOption marker = opt;
            marker.rect = style()->subElementRect(QStyle::SE_HeaderArrow, &opt, this);
            style()->drawPrimitive(*m == Qt::AscendingOrder ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown,
                                   &marker, painter, this);
        }
        // Restoring the painter leaves its state unchanged for the next section.
        painter->restore();
    }

private:
    DataGrid* m_grid;
};

// --- footer: one cell under every shown column, moving with the columns --------------------------------

class GridFooter : public QWidget
{
public:
    // The footer is a child of the grid; DataGrid::updateGeometries sets its geometry and
    // visibility.
    GridFooter(DataGrid* grid) : QWidget(grid), m_grid(grid) { setAutoFillBackground(false); }

    // Font height plus 8 is the same height the grid gives its rows.
    int preferredHeight() const { return fontMetrics().height() + 8; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QPalette pal = palette();
        p.fillRect(rect(), pal.color(QPalette::Button));
        const QHeaderView* h = m_grid->horizontalHeader();
        const GridModel* m = m_grid->gridModel();
        const QColor line = pal.color(QPalette::Mid);
        // Positions come from the header, so the footer cells follow moved, resized, hidden and
        // horizontally scrolled columns.
        for (int logical = 0; logical < m->columnCount(); ++logical) {
            if (h->isSectionHidden(logical))
                continue;
            const int x = h->sectionViewportPosition(logical);
            const int w = h->sectionSize(logical);
            // Cells lying wholly outside the footer are skipped.
            if (x + w < 0 || x > width())
                continue;
            const QRect cell(x, 0, w, height());
            p.setPen(line);
            p.drawLine(cell.topRight(), cell.bottomRight());
            const QString text = m->footerText(logical, false); // sums not known yet: drawn when they are
            if (text.isEmpty())
                continue;
            // Horizontal alignment follows the column's setting; the text is always centred
            // vertically.
            const Qt::Alignment align = m->columns().at(logical).alignment;
            const QRect textRect = cell.adjusted(4, 0, -4, 0);
            p.setPen(pal.color(QPalette::ButtonText));
            p.drawText(textRect, int((align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter),
                       fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
        }
        p.setPen(line);
        // A line along the top separates the footer from the rows.
        p.drawLine(rect().topLeft(), rect().topRight());
    }

private:
    DataGrid* m_grid;
};

// --- cells: row colours, plain line editors, the picker button -----------------------------------------

class GridDelegate : public QStyledItemDelegate
{
public:
    GridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // Every editor is a frameless QLineEdit aligned like the cell's text.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* e = new QLineEdit(parent);
        e->setFrame(false);
        const QVariant a = index.data(Qt::TextAlignmentRole);
        if (a.isValid())
            e->setAlignment(a.value<Qt::Alignment>());
        return e;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The editor starts with GridFormat::editText of the cell's edit-role value.
        static_cast<QLineEdit*>(editor)->setText(GridFormat::editText(index.data(Qt::EditRole)));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // The typed text goes to the model as a string; GridModel::setData decides what becomes of
        // it.
        model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
    }
    // Enter in a cell editor goes on to the grid, which commits the editor and moves on at once
    // (DataGrid::keyPressEvent). The stock filter would also queue a second commit of the same editor,
    // which arrives after the grid closed it ("commitData called with an editor that does not belong
    // to this view").
    bool eventFilter(QObject* editor, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                return false;
        }
        return QStyledItemDelegate::eventFilter(editor, event);
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // In a column with a picker button the editor ends one pixel left of the button, so the
        // button stays visible and clickable.
        QRect r = option.rect;
        if (m_grid->hasCellButton(index.column()))
            r.setRight(m_grid->cellButtonRect(option.rect).left() - 1);
        editor->setGeometry(r);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The button is painted after the cell, on top of it.
        QStyledItemDelegate::paint(painter, option, index);
        if (m_grid->hasCellButton(index.column())) {
            QStyleOptionButton b;
            b.rect = m_grid->cellButtonRect(option.rect);
            b.text = QStringLiteral("…");
            b.state = QStyle::State_Enabled | QStyle::State_Raised;
            m_grid->style()->drawControl(QStyle::CE_PushButton, &b, painter, m_grid);
        }
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Colours come from the window's row callback. An invalid colour leaves the palette as it
        // is, and a valid text colour is set for both Text and WindowText.
        const DataGrid::RowColors c = m_grid->rowColors(index.row());
        if (c.text.isValid()) {
            option->palette.setColor(QPalette::Text, c.text);
            option->palette.setColor(QPalette::WindowText, c.text);
        }
        if (c.background.isValid())
            option->backgroundBrush = c.background;
    }

private:
    DataGrid* m_grid;
};

// --- the grid ------------------------------------------------------------------------------------------

DataGrid::DataGrid(const WindowContext& context, QWidget* parent) : DataGrid(parent)
{
    // The delegating constructor builds the whole grid first; this one then only stores the
    // context.
    m_context = context;
}

int DataGrid::showMess(const QString& text, int kind) const
{
    // Messages go through the window's context when there is one, otherwise through the
    // program-wide messages().
    return (m_context ? m_context->messages() : ::messages()).showMess(text, kind);
}

DataGrid::DataGrid(QWidget* parent)
    : QTableView(parent), m_model(new GridModel(this)), m_header(new GridHeader(this)), m_footer(new GridFooter(this))
{
    setHorizontalHeader(m_header);
    setModel(m_model);
    setItemDelegate(new GridDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    // A fixed height also lets the vertical header skip measuring each row.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed); // one height for every row: cheap at a million
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    // The grid is read-only until setEditable(true).
    setEditTriggers(NoEditTriggers);
    // The view's own sorting stays off; title clicks go to clickTitle instead.
    setSortingEnabled(false);
    setWordWrap(false);
    setHorizontalScrollMode(ScrollPerPixel);
    // Tab leaves the grid rather than moving between cells.
    setTabKeyNavigation(false);

    connect(m_header, &QHeaderView::sectionClicked, this, &DataGrid::clickTitle);
    // The bar let go at its end means the end of the result, not the end of the rows read so far.
    connect(verticalScrollBar(), &QAbstractSlider::sliderReleased, this, [this] {
        QScrollBar* bar = verticalScrollBar();
        // Only a release at the very bottom, with more rows to read and readLastRows() succeeding,
        // jumps to the real last row.
        if (bar->value() == bar->maximum() && m_model->canFetchMore() && m_model->readLastRows())
            scrollToBottom();
    });
    connect(m_header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // m_widths keeps the last positive width of each column. A column hidden at size 0 can
        // then come back at that width, and columns() still reports it.
        if (size > 0 && logical < m_widths.size())
            m_widths[logical] = size;
        m_footer->update();
    });
    // Moving a column or scrolling sideways shifts the footer cells, so it repaints.
    connect(m_header, &QHeaderView::sectionMoved, m_footer, qOverload<>(&QWidget::update));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    // The first rows show at once; count and sums follow (totalsReady).
    m_model->setDeferredTotals(true);
    connect(m_model, &GridModel::footerChanged, m_footer, qOverload<>(&QWidget::update));
    // A reset with a different column count (a new result) rebuilds the header layout.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_widths.size() != m_model->columnCount())
            applyHeaderLayout();
    });
    // Read failures on the worker are shown as an error message.
    connect(m_model, &GridModel::fetchFailed, this, [this](const QString& error) {
        showMess(DatabaseText::forFailure(error, DataDmText::OpenFailed), MessError);
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur, const QModelIndex& prev) {
                // Only row changes are announced, not moves between columns of the same row; -1
                // means no current row.
                if (cur.row() != prev.row())
                    emit currentRowChanged(cur.isValid() ? cur.row() : -1);
            });
}

DataGrid::~DataGrid() = default;

// --- columns ---------------------------------------------------------------------------------------------

void DataGrid::setColumns(const GridColumns& columns)
{
    m_model->setColumns(columns);
    applyHeaderLayout();
}

void DataGrid::applyHeaderLayout()
{
    // Widths, markers and the cell-button columns are all reset, so setCellButton() must be called
    // again after setColumns().
    const GridColumns& cols = m_model->columns();
    m_widths.clear();
    m_markers = QList<std::optional<Qt::SortOrder>>(cols.size());
    m_buttonColumns.clear();
    for (int i = 0; i < cols.size(); ++i) {
        m_widths.append(cols.at(i).width);
        // A fresh column set starts in its own order.
        const int visual = m_header->visualIndex(i);
        if (visual != i)
            m_header->moveSection(visual, i);
        // Each section gets at least 1 pixel, even for a column declared with width 0.
        m_header->resizeSection(i, qMax(1, cols.at(i).width));
        m_header->setSectionHidden(i, !cols.at(i).visible);
    }
    m_footer->update();
    updateGeometries();
}

// The columns come in on-screen order with their current visibility and width. A hidden column,
// for example, reports the 120 it had before hiding, taken from m_widths, not the header's size.
GridColumns DataGrid::columns() const
{
    const GridColumns& cols = m_model->columns();
    GridColumns out;
    for (int visual = 0; visual < cols.size(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        if (logical < 0 || logical >= cols.size())
            continue;
        GridColumn c = cols.at(logical);
        c.visible = !m_header->isSectionHidden(logical);
        c.width = c.visible ? m_header->sectionSize(logical) : m_widths.value(logical, c.width);
        out.append(c);
    }
    return out;
}

void DataGrid::setFieldFormat(const QString& part, const QString& format)
{
    // Matching is a case-insensitive substring test, and every matching column changes. "Date"
    // matches both "BillDate" and "DATEIN".
    const QString p = part.toLower();
    const GridColumns& cols = m_model->columns();
    for (int i = 0; i < cols.size(); ++i) {
        if (!cols.at(i).fieldName.toLower().contains(p))
            continue;
        GridColumn c = cols.at(i);
        c.displayFormat = format;
        m_model->setColumn(i, c);
    }
}

void DataGrid::setColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    // A hidden section may have size 0; it comes back at its remembered width, or at 80 pixels
    // when none is remembered.
    if (visible && m_header->isSectionHidden(column) && m_header->sectionSize(column) <= 0)
        m_header->resizeSection(column, qMax(1, m_widths.value(column, 80)));
    m_header->setSectionHidden(column, !visible);
    GridColumn c = m_model->columns().at(column);
    c.visible = visible;
    // The model's column keeps the same visibility as the header.
    m_model->setColumn(column, c);
    m_footer->update();
}

bool DataGrid::isColumnVisible(int column) const
{
    return column >= 0 && column < m_model->columnCount() && !m_header->isSectionHidden(column);
}

void DataGrid::setColumnReadOnly(int column, bool readOnly)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    GridColumn c = m_model->columns().at(column);
    c.readOnly = readOnly;
    m_model->setColumn(column, c);
}

int DataGrid::columnOfField(const QString& field) const
{
    return m_model->columnOfField(field);
}

int DataGrid::positionOfColumn(int column) const
{
    // Takes a logical column and gives its on-screen position; columnAtPosition is the reverse
    // mapping.
    return column >= 0 && column < m_model->columnCount() ? m_header->visualIndex(column) : -1;
}

int DataGrid::columnAtPosition(int position) const
{
    return m_header->logicalIndex(position);
}

// --- source ----------------------------------------------------------------------------------------------

bool DataGrid::openQuery(const Sql& sql, const GridQueryOptions& options)
{
    // A new result starts without markers. A missing context or database fails the same way as a
    // failed query: the model is cleared and OpenFailed is shown.
    clearMarkers();
    if (!m_context || !m_context->hasDatabase() || !m_model->setQuery(sql, m_context->db(), options)) {
        m_model->clear();
        showMess(DataDmText::OpenFailed, MessError);
        return false;
    }
    // A non-empty result starts with its first row current.
    if (m_model->rowCount() > 0)
        setCurrentRow(0);
    return true;
}

bool DataGrid::setFilter(const Sql& condition)
{
    // Only an SQL source takes a filter; a grid filled by setRows() returns false without a
    // message.
    if (!m_model->isSqlSource())
        return false;
    if (!m_model->setFilter(condition)) {
        showMess(DataDmText::OpenFailed, MessError);
        return false;
    }
    if (m_model->rowCount() > 0)
        setCurrentRow(0);
    return true;
}

void DataGrid::setRows(const QStringList& fields, const QList<QVariantList>& rows)
{
    clearMarkers();
    // Rows given directly replace the source and clear the markers, as a query does.
    m_model->setRows(fields, rows);
    if (m_model->rowCount() > 0)
        setCurrentRow(0);
}

void DataGrid::closeQuery()
{
    clearMarkers();
    m_model->clear();
}

void DataGrid::clearMarkers()
{
    // Gives one empty marker per current column, then repaints the header.
    m_markers = QList<std::optional<Qt::SortOrder>>(m_model->columnCount());
    m_header->viewport()->update();
}

// --- current row and selection -----------------------------------------------------------------------------

int DataGrid::currentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void DataGrid::setCurrentRow(int row)
{
    // A negative row clears the current index.
    if (row < 0) {
        setCurrentIndex(QModelIndex());
        return;
    }
    // Rows read on a worker come later: the move waits for them.
    while (row >= m_model->rowCount()) {
        // The loop waits for rows, then fetches more, until the row exists or nothing is left.
        // Asking for row 500 with 200 read keeps fetching; if the result has only 300 rows,
        // nothing moves.
        m_model->waitForRows();
        if (!m_model->canFetchMore())
            break;
        m_model->fetchMore();
    }
    if (row >= m_model->rowCount())
        return;
    // The current column is kept while it is visible; otherwise the first visible column in
    // on-screen order is used.
    int column = currentIndex().isValid() ? currentIndex().column() : -1;
    if (column < 0 || m_header->isSectionHidden(column))
        for (int v = 0; v < m_header->count(); ++v)
            if (const int l = m_header->logicalIndex(v); !m_header->isSectionHidden(l)) {
                column = l;
                break;
            }
    // A grid whose columns are all hidden gets no current cell.
    if (column < 0)
        return;
    const QModelIndex i = m_model->index(row, column);
    setCurrentIndex(i);
    scrollTo(i);
}

int DataGrid::currentPosition() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? m_header->visualIndex(i.column()) : -1;
}

void DataGrid::setCurrentCell(int row, int position)
{
    // `position` is an on-screen position; it is turned into a logical column first.
    const int column = m_header->logicalIndex(position);
    if (row < 0 || row >= m_model->rowCount() || column < 0)
        return;
    const QModelIndex i = m_model->index(row, column);
    setCurrentIndex(i);
    scrollTo(i);
}

QVariant DataGrid::currentValue(const QString& field) const
{
    // With no current row the model is asked for row -1; what that returns is up to
    // GridModel::value.
    return m_model->value(currentRow(), field);
}

QList<int> DataGrid::selectedRows() const
{
    QList<int> rows;
    // Selected cells are reduced to unique rows and sorted in ascending order. With nothing
    // selected, the current row alone is returned.
    for (const QModelIndex& i : selectionModel()->selectedIndexes())
        if (!rows.contains(i.row()))
            rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty() && currentRow() >= 0)
        rows.append(currentRow());
    return rows;
}

void DataGrid::setRowSelect(bool on)
{
    setSelectionBehavior(on ? SelectRows : SelectItems);
}

void DataGrid::setMultiSelect(bool on)
{
    setSelectionMode(on ? ExtendedSelection : SingleSelection);
}

QModelIndex DataGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Ctrl+End reads the last rows first, so the cursor reaches the result's real end and not just
    // the end of the rows read so far.
    if (action == MoveEnd && (modifiers & Qt::ControlModifier) && m_model->canFetchMore())
        m_model->readLastRows();
    return QTableView::moveCursor(action, modifiers);
}

void DataGrid::moveToLast()
{
    // When the last rows cannot be read directly, every row is fetched instead.
    if (!m_model->readLastRows())
        m_model->fetchAll();
    if (m_model->rowCount() > 0)
        setCurrentRow(m_model->rowCount() - 1);
}

// --- appearance --------------------------------------------------------------------------------------------

void DataGrid::setFooterVisible(bool on)
{
    // The flag is kept for updateGeometries(), which otherwise shows the footer again on the next
    // layout.
    m_footerVisible = on;
    m_footer->setVisible(on);
    updateGeometries();
}

void DataGrid::setRowColors(RowColorFn fn)
{
    // The callback is called per painted row through GridDelegate; the repaint applies a new one
    // at once.
    m_rowColors = std::move(fn);
    viewport()->update();
}

DataGrid::RowColors DataGrid::rowColors(int row) const
{
    // A row not read yet (between pages read on a worker) has no values to colour it by yet.
    return m_rowColors && row >= 0 && row < m_model->rowCount() && m_model->isRowHeld(row) ? m_rowColors(row) : RowColors{};
}

void DataGrid::updateGeometries()
{
    QTableView::updateGeometries();
    // The table lays out its header and viewport and resets the margins; the footer takes a strip
    // under the viewport, above the horizontal scroll bar.
    if (!m_footer)
        return;
    if (!m_footerVisible) {
        m_footer->hide();
        return;
    }
    const int h = m_footer->preferredHeight();
    QMargins m = viewportMargins();
    // The bottom margin is set only when it differs, so a repeated layout leaves it alone.
    if (m.bottom() != h) {
        m.setBottom(h);
        setViewportMargins(m);
    }
    const QRect vg = viewport()->geometry();
    // The footer fills the strip just under the viewport, exactly as wide as the viewport.
    m_footer->setGeometry(vg.left(), vg.bottom() + 1, vg.width(), h);
    m_footer->show();
    m_footer->update();
}

// --- sorting ----------------------------------------------------------------------------------------------

std::optional<Qt::SortOrder> DataGrid::sortMarker(int column) const
{
    // A column outside the marker list has no marker.
    return column >= 0 && column < m_markers.size() ? m_markers.at(column) : std::nullopt;
}

void DataGrid::clickTitle(int column)
{
    // Clicks are ignored without a sort rule, on a closed model and for an invalid column.
    if (m_sortRule == SortRule::None || !m_model->isOpen() || column < 0 || column >= m_model->columnCount())
        return;
    // The marker list grows or shrinks to the current column count before it is read.
    if (m_markers.size() != m_model->columnCount())
        m_markers = QList<std::optional<Qt::SortOrder>>(m_model->columnCount());
    const std::optional<Qt::SortOrder> cur = m_markers.at(column);
    Qt::SortOrder next;
    // Under SortRule::List the first click sorts ascending and later clicks alternate. Under the
    // other rule the first click sorts descending and later clicks alternate. Other columns keep
    // their markers.
    if (m_sortRule == SortRule::List)
        next = cur == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else
        next = cur == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
    m_markers[column] = next;
    m_header->viewport()->update();
    // A column whose lower-cased field name contains m_sortSkip shows the new marker, but its rows
    // are not sorted.
    if (!m_sortSkip.isEmpty() && m_model->columns().at(column).fieldName.toLower().contains(m_sortSkip))
        return;
    const int row = currentRow();
    // After a sort, the first row becomes current if a row was current before.
    m_model->sort(column, next);
    if (row >= 0 && m_model->rowCount() > 0)
        setCurrentRow(0);
}

// --- keys and editing -----------------------------------------------------------------------------------

void DataGrid::setEditable(bool on)
{
    m_model->setEditable(on);
    // No edit on a click into the selected row: that edit waits a double-click interval, and every
    // key typed meanwhile is refused (the cell then opened empty of what was typed). A click selects;
    // typing, F2 or a double click edits.
    setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed
                       : QAbstractItemView::NoEditTriggers);
}

void DataGrid::setCellButton(int column, bool shown)
{
    // Removing before appending keeps each column in the list at most once.
    m_buttonColumns.removeAll(column);
    if (shown)
        m_buttonColumns.append(column);
    viewport()->update();
}

QRect DataGrid::cellButtonRect(const QRect& cell) const
{
    // The button is the smaller of half the cell width and the cell height, flush right. A 100×24
    // cell gets a 24-pixel square; a 30×24 cell gets a 15-pixel-wide button.
    const int w = qMin(cell.width() / 2, cell.height());
    return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
}

void DataGrid::keyPressEvent(QKeyEvent* event)
{
    // Enter and Return are handled here unless Ctrl or Alt is held.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // An open editor hands its text to the line first, so handlers see the value just typed.
        // The editor is the grid's own focus child, not the application's focus widget: while no
        // window is active (a modal dialog just closed and nothing activated this one again) keys
        // still arrive here, but the application has no focus widget.
        if (state() == EditingState) {
            QWidget* editor = focusWidget();
            if (editor && viewport()->isAncestorOf(editor)) {
                commitData(editor);
                closeEditor(editor, QAbstractItemDelegate::NoHint);
                setFocus(); // closeEditor gives the focus back only in the active window
            }
        }
        // The signal carries the cell that was current when Enter was pressed.
        const QModelIndex cur = currentIndex();
        if (cur.isValid())
            emit enterPressed(cur.row(), cur.column());
        // Without Enter-next the event is ignored, so the window containing the grid can still
        // receive it.
        if (!m_enterNext) {
            event->ignore();
            return;
        }
        const QModelIndex now = currentIndex(); // a handler may have moved the cursor
        // The cursor moves on only if no handler moved it already.
        if (now.isValid() && now == cur) {
            const int n = m_header->count();
            int v = m_header->visualIndex(now.column());
            // The search wraps through the on-screen positions at most once and stays in the same
            // row. With 4 columns and the cursor at position 3, it tries 0, 1, 2 and then 3.
            for (int step = 0; step < n; ++step) {
                v = (v + 1) % n;
                const int logical = m_header->logicalIndex(v);
                // In an editable grid Enter goes from one cell that takes input to the next.
                const bool skip = isEditable() && !(m_model->index(now.row(), logical).flags() & Qt::ItemIsEditable);
                if (!m_header->isSectionHidden(logical) && !skip) {
                    setCurrentIndex(m_model->index(now.row(), logical));
                    scrollTo(currentIndex());
                    break;
                }
            }
        }
        // The key is consumed even when no other cell qualified.
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex i = indexAt(event->position().toPoint());
    // A left click inside a cell's button makes that cell current and announces the button. The
    // base class never sees the click, so it neither selects nor starts an edit.
    if (i.isValid() && event->button() == Qt::LeftButton && hasCellButton(i.column())
        && cellButtonRect(visualRect(i)).contains(event->position().toPoint())) {
        setCurrentIndex(i);
        emit cellButtonClicked(i.row(), i.column());
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex i = indexAt(event->position().toPoint());
    // The base class runs first, so a double click on an editable cell still opens its editor. The
    // row signal is sent only when that did not happen.
    QTableView::mouseDoubleClickEvent(event);
    if (i.isValid() && event->button() == Qt::LeftButton && !(i.flags() & Qt::ItemIsEditable && isEditable()))
        emit rowDoubleClicked(i.row());
}

// --- pop-up menu -----------------------------------------------------------------------------------------

QMenu* DataGrid::popupMenu()
{
    // The menu is created on first use and owned by the grid.
    if (!m_menu) {
        m_menu = new QMenu(this);
        m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    }
    return m_menu;
}

void DataGrid::enableLayoutMenu(const QString& key)
{
    m_layoutKey = key;
    QMenu* menu = popupMenu();
    // The two layout entries are added once, found again by the object name N1; later calls only
    // change the layout key.
    if (!menu->findChild<QAction*>(QStringLiteral("N1"))) {
        QAction* n1 = menu->addAction(QStringLiteral("显示字段列表"));
        n1->setObjectName(QStringLiteral("N1"));
        connect(n1, &QAction::triggered, this, [this] { ChooseColumns(this); });
        QAction* n2 = menu->addAction(QStringLiteral("保存当前设置"));
        n2->setObjectName(QStringLiteral("N2"));
        connect(n2, &QAction::triggered, this, [this] { saveLayoutAsked(); });
    }
}

bool DataGrid::saveLayoutAsked()
{
    if (m_layoutKey.isEmpty())
        return false;
    // Any answer other than yes cancels the save.
    if (showMess(QStringLiteral("真的要保存当前网格设置吗？"), MessQuestion) != AnswerYes)
        return false;
    return SaveGridLayout(this, m_layoutKey);
}

void DataGrid::contextMenuEvent(QContextMenuEvent* event)
{
    // With pop-ups turned off, or no menu or no entries, the event is ignored and a parent may
    // show its own menu.
    if (!m_popupEnabled || !m_menu || m_menu->actions().isEmpty()) {
        event->ignore();
        return;
    }
    // The signal comes before the menu opens, so handlers can adjust its entries.
    emit aboutToShowPopup();
    m_menu->exec(event->globalPos());
    event->accept();
}

// --- grid services ---------------------------------------------------------------------------------------

bool LoadGridLayout(DataGrid* grid, const QString& key)
{
    if (!grid)
        return false;
    const WindowContext* context = grid->context();
    if (!context || !context->hasDatabase()) {
        grid->showMess(DataDmText::OperFailed, MessError);
        return false;
    }
    QString error;
    // A reported error is shown even when a layout still came back; only a missing layout fails.
    const std::optional<GridColumns> layout = LoadGridLayout(context->db(), key, &error);
    if (!error.isEmpty())
        grid->showMess(error, MessError);
    if (!layout)
        return false;
    // The loaded columns replace the grid's through setColumns(), which rebuilds the header.
    grid->setColumns(*layout);
    return true;
}

bool SaveGridLayout(DataGrid* grid, const QString& key)
{
    if (!grid)
        return false;
    QString error;
    const WindowContext* context = grid->context();
    // Every failure, whether no database or a failed save, ends in one error message.
    if (!context || !context->hasDatabase())
        error = DataDmText::OperFailed;
    else if (SaveGridLayout(context->db(), key, grid->columns(), &error))
        return true;
    grid->showMess(error, MessError);
    return false;
}

bool ExportToExcel(DataGrid* grid, const QString& title, const QString& file)
{
    if (!grid)
        return false;
    GridModel* model = grid->gridModel();
    QList<XlsxColumn> columns;
    QList<int> logical;
    // Every column goes out in on-screen order, hidden ones included, with its caption and display
    // format.
    for (int v = 0; v < model->columnCount(); ++v) {
        const int c = grid->columnAtPosition(v);
        logical << c;
        columns.append({model->columns().at(c).caption, model->columns().at(c).displayFormat});
    }
    QList<QStringList> texts;
    QList<QVariantList> values;
    bool read;
    {
        // BusyScope lives only for the reading of all rows.
        BusyScope busy;
        read = model->allDisplayRows(logical, &texts, &values);
    }
    if (!read) {
        grid->showMess(DataDmText::OperFailed, MessError);
        return false;
    }
    // A cell holds the value behind its text (numbers stay numbers a spreadsheet can sum, dates
    // dates), unless the window's text hook showed something else (a marker date blanked): then
    // the text the operator saw.
    static const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    for (int r = 0; r < values.size(); ++r) {
        QVariantList& row = values[r];
        for (int i = 0; i < row.size(); ++i) {
            const QString& shown = texts.at(r).at(i);
            const QVariant v = row.at(i);
            const int type = v.typeId();
            const bool number = type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong ||
                                type == QMetaType::ULongLong || type == QMetaType::Double ||
                                type == QMetaType::Float || type == qMetaTypeId<Money>();
            // A number or date is kept as its value only while its format gives exactly the shown
            // text. Otherwise the shown text replaces it.
            if ((number || type == QMetaType::QDate) && shown == GridFormat::formatValue(v, columns.at(i).numberFormat))
                continue;
            row[i] = shown;
            // SQLite keeps dates as yyyy-MM-dd text.
            if (type == QMetaType::QString && isoDate.match(shown).hasMatch()) {
                // Text that looks like yyyy-MM-dd but is no valid date stays text.
                const QDate d = QDate::fromString(shown, QStringLiteral("yyyy-MM-dd"));
                if (d.isValid())
                    row[i] = d;
            }
        }
    }
    // Without a context there is no data service to export through.
    if (!grid->context()) {
        grid->showMess(DataDmText::OperFailed, MessError);
        return false;
    }
    return grid->context()->data().ExportToExcel(columns, values, title, true, file);
}
