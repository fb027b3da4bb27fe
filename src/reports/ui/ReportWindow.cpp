#include "ReportWindow.h"

#include "WindowContext.h"
#include "AppState.h"
#include "DataDm.h"
#include "Database.h"
#include "DocumentKinds.h"
#include "DocumentLinks.h"
#include "GridLayout.h"
#include "GridPager.h"
#include "KeyPreview.h"
#include "Messages.h"
#include "Permissions.h"
#include "QueryWorker.h"
#include "Report.h"
#include "ReportChartPage.h"
#include "ReportFilterPanel.h"
#include "ReportUi.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The stripe colour of the document queries (red 255, green 227, blue 200).
const QColor StripeColor(255, 227, 200);
const QString NotOpenYetText = QStringLiteral("尚未开放");
} // namespace

QString TReportWindow::windowName(const ReportDef& def)
{
    return def.windowClass.mid(1);
}

TReportWindow::TReportWindow(const ReportDef& def, QWidget* parent)
    : TReportWindow(WindowContext::session(), def, parent)
{
}

TReportWindow::TReportWindow(const WindowContext& windowContext, const ReportDef& def, QWidget* parent)
    : ChildWindow(windowContext, parent), m_def(&def)
{
    const ReportDef& d = def;
    setObjectName(windowName(d));
    setWindowTitle(d.caption);
    resize(960, 600);

    ToolCommands commands{{"tbQuery", QStringLiteral("查询"), "query", QKeySequence(Qt::CTRL | Qt::Key_Q)},
                          {"tbCancel", QStringLiteral("取消"), "cancel"}, ToolSeparator()};
    commands << GridPagerCommands();
    commands << ToolSeparator() << ToolCommand("tbPrint", QStringLiteral("打印"), "print")
             << ToolCommand("tbSet", QStringLiteral("设置"), "settings")
             << ToolCommand("tbExpert", QStringLiteral("导出"), "export", {}, {}, ~0u, !d.exportable) << ToolSeparator()
             << ToolCommand("tbExit", QStringLiteral("退出"), "exit", QKeySequence(Qt::Key_Escape));
    ToolBar1 = buildToolBar(commands);
    tbQuery = command(QStringLiteral("tbQuery"));
    tbCancel = command(QStringLiteral("tbCancel"));
    tbCancel->setEnabled(false);
    tbFirst = command(QStringLiteral("tbFirst"));
    tbPrior = command(QStringLiteral("tbPrior"));
    tbNext = command(QStringLiteral("tbNext"));
    tbLast = command(QStringLiteral("tbLast"));
    tbPrint = command(QStringLiteral("tbPrint"));
    tbSet = command(QStringLiteral("tbSet"));
    tbExpert = command(QStringLiteral("tbExpert"));
    tbExit = command(QStringLiteral("tbExit"));

    m_panel = new ReportFilterPanel(context(), d, this);

    DBGridEh1 = new DataGrid(context(), this);
    m_pager = std::make_unique<GridPager>(DBGridEh1, tbFirst, tbPrior, tbNext, tbLast);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setRowSelect(true);
    DBGridEh1->setEnterMovesToNextColumn(true);
    DBGridEh1->setSortRule(d.sortable ? DataGrid::SortRule::Report : DataGrid::SortRule::None);
    DBGridEh1->setSortSkipPart(d.sortSkipsMem ? QStringLiteral("mem") : QString());
    DBGridEh1->setFooterVisible(d.footer);
    if (d.popupMenu)
        DBGridEh1->enableLayoutMenu(d.layoutKey);
    else
        DBGridEh1->setPopupEnabled(false);
    DBGridEh1->setRowColors([this](int row) -> DataGrid::RowColors {
        if (m_def->rowRule == RowRule::None)
            return {};
        return colorsOf(rowTone(*m_def, row, [this, row](const QString& f) { return rowValue(row, f); }));
    });
    // What a cell shows beyond its display format: kind texts, blank marker dates and ledger cells,
    // flags as a tick.
    DBGridEh1->gridModel()->setTextHook([this](int row, int column, const QVariant& value, QString& text) {
        const GridColumns& cols = DBGridEh1->gridModel()->columns();
        if (column < 0 || column >= cols.size())
            return;
        const QString& field = cols.at(column).fieldName;
        QString special;
        if (specialCellText(*m_def, [this, row](const QString& f) { return rowValue(row, f); }, field, &special))
            text = special;
        else if (m_kinds.value(field.toLower()) == FieldKind::Bool)
            text = normalizeValue(value, FieldKind::Bool).toInt() ? QStringLiteral("√") : QString();
    });

    // The last panel (the brand text) takes the room left, at the right.
    StatusBar = addStatusBar({150, 150, 100, 50}, 3);
    for (int i = 0; i < 4; ++i)
        StatusPanels[i] = statusPanel(i);
    StatusPanels[3]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(ToolBar1);
    box->addWidget(m_panel);
    if (d.chart) {
        PageControl1 = new QTabWidget(this);
        PageControl1->setObjectName(QStringLiteral("PageControl1"));
        PageControl1->addTab(DBGridEh1, d.chart->gridPage);
        chartPage = new ReportChartPage(*d.chart, PageControl1);
        PageControl1->addTab(chartPage, d.chart->chartPage);
        box->addWidget(PageControl1, 1);
    } else {
        box->addWidget(DBGridEh1, 1);
    }
    box->addWidget(StatusBar);

    onCommand(QStringLiteral("tbQuery"), [this] { startQuery(); });
    onCommand(QStringLiteral("tbCancel"), [this] { cancelQuery(); });
    onCommand(QStringLiteral("tbFirst"), [this] { moveFirst(); });
    onCommand(QStringLiteral("tbPrior"), [this] { movePrior(); });
    onCommand(QStringLiteral("tbNext"), [this] { moveNext(); });
    onCommand(QStringLiteral("tbLast"), [this] { moveLast(); });
    onCommand(QStringLiteral("tbPrint"), [this] { printReport(); });
    onCommand(QStringLiteral("tbSet"), [this] { designReport(); });
    onCommand(QStringLiteral("tbExpert"), [this] { exportGrid(); });
    onCommand(QStringLiteral("tbExit"), [this] { closeWindow(); });
    connect(DBGridEh1, &DataGrid::rowDoubleClicked, this, &TReportWindow::drillDown);
    connect(m_panel, &ReportFilterPanel::choiceChanged, this, &TReportWindow::choiceChanged);
    // The count follows the first rows.
    connect(DBGridEh1->gridModel(), &GridModel::totalsReady, this, &TReportWindow::showCount);
    connect(DBGridEh1->gridModel(), &GridModel::queryFinished, this, &TReportWindow::queryFinished);
    m_progress = new QTimer(this);
    m_progress->setInterval(200);
    connect(m_progress, &QTimer::timeout, this, &TReportWindow::showProgress);
}

TReportWindow::~TReportWindow()
{
    // Closing stops what runs: the workers stop their statements and close their connections
    // before the grid goes.
    if (m_worker)
        m_worker->cancel();
    if (m_totalsWorker)
        m_totalsWorker->cancel();
    DBGridEh1->closeQuery();
    m_worker.reset();
    m_totalsWorker.reset();
}

void TReportWindow::closeEvent(QCloseEvent* event)
{
    ChildWindow::closeEvent(event);
    if (event->isAccepted())
        cancelQuery();
}

void TReportWindow::showEvent(QShowEvent* event)
{
    ChildWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    m_panel->setDefaults(Today());
    SetupGrid();
    if (m_def->outputDisabledUntilQuery)
        EnableOutputButtons(false);
}

ReportFilter TReportWindow::currentFilter() const
{
    return m_panel->filter();
}

namespace {
// The designed columns at widths their contents need: parties, codes and names wider than the
// default, amounts wide enough for their sums.
GridColumns designedWidths(GridColumns columns)
{
    for (GridColumn& c : columns) {
        const QString f = c.fieldName.toLower();
        if (f == QLatin1String("f_client") || f == QLatin1String("f_empname") || f == QLatin1String("f_depot"))
            c.width = 150;
        else if (f.contains(QLatin1String("code")) || f.contains(QLatin1String("name")))
            c.width = 120;
        else if (f.contains(QLatin1String("price")) || c.footerType == FooterType::Sum)
            c.width = 110;
    }
    return columns;
}
} // namespace

void TReportWindow::SetupGrid()
{
    QString error;
    GridColumns columns = LoadGridLayout(context().db(), m_def->layoutKey, &error).value_or(designedWidths(m_def->columns));
    if (!error.isEmpty())
        context().showMess(error, MessError);
    columns = shapeColumns(*m_def, currentFilter(), columns, context().formats());
    // A stored layout keeps its footers; a ledger shows none.
    DBGridEh1->setColumns(columns);
    DBGridEh1->setFooterVisible(m_def->footer);
}

void TReportWindow::EnableOutputButtons(bool on)
{
    for (QToolButton* b : {tbFirst, tbPrior, tbNext, tbLast, tbPrint, tbSet, tbExpert})
        b->setEnabled(on);
}

bool TReportWindow::startQuery()
{
    const ReportFilter filter = currentFilter();
    FilterId focus = m_def->required;
    const QString refusal = reportRefusal(*m_def, filter, &focus);
    if (!refusal.isEmpty()) {
        context().showMess(refusal, MessWarning);
        if (QWidget* c = m_panel->control(focus))
            c->setFocus();
        return false;
    }
    if (m_def->outputDisabledUntilQuery)
        EnableOutputButtons(true);
    // The design: the query runs on a worker of this window, a thread with a connection of its own
    // that lives as long as the window. Its work tables are that connection's own, and a result
    // computed once (ReportShape::OnePass) is kept in a table of that connection, so the grid reads
    // its blocks, sorts and filters through the same worker: nothing is copied back to the window's
    // connection, and no statement ever runs on the window's thread. Results read by pages
    // (KeyPages, LeadingPages) read the shared tables, so their count and sums run on a second
    // worker, beside the pages. 取消 stops the worker's statement through the engine's own means
    // (sqlite3_interrupt, PostgreSQL's cancel request); the grid shows the new rows only once their
    // first block is read, so a query stopped or failed leaves the earlier result as it was.
    if (!m_worker) {
        Database& db = context().db();
        m_worker = std::make_unique<QueryWorker>(db.settings(), db.baseDir());
        m_totalsWorker = std::make_unique<QueryWorker>(db.settings(), db.baseDir());
    }
    GridModel* model = DBGridEh1->gridModel();
    if (model->isQuerying())
        model->cancel(); // the new query takes the place of the one running
    if (!m_progress->isActive())
        m_shownCount = StatusPanels[2]->text();
    m_queryFields = std::make_shared<QList<ReportField>>();
    m_queried = filter;
    const ReportDef* def = m_def;
    auto fields = m_queryFields;
    // The toggle's condition applies from the first rows on (the open result is filtered, never
    // queried again, when the toggle changes).
    const Sql toggle = m_def->toggle && !m_def->showsEveryRow(filter) ? Sql(m_def->toggle->condition) : Sql();
    model->setQueryOn(m_worker.get(), m_totalsWorker.get(),
                      [def, filter, fields](Database& db, Sql* sql, GridQueryOptions* options, QString* error) {
                          ReportStatement st;
                          if (!prepareReport(db, *def, filter, &st, error))
                              return false;
                          *fields = st.fields;
                          *sql = st.sql;
                          *options = reportReading(*def, st);
                          return true;
                      },
                      toggle);
    m_running.start();
    tbCancel->setEnabled(true);
    showProgress();
    m_progress->start();
    return true;
}

void TReportWindow::queryFinished(bool ok, bool cancelled)
{
    GridModel* model = DBGridEh1->gridModel();
    if (ok) {
        m_kinds.clear();
        for (const ReportField& f : *m_queryFields)
            m_kinds.insert(f.name.toLower(), f.kind);
        {
            // Quantities and money right-aligned, as in the document grids.
            GridColumns columns = DBGridEh1->columns();
            alignNumbers(columns, *m_queryFields);
            DBGridEh1->setColumns(columns);
        }
        for (QToolButton* b : {tbFirst, tbPrior, tbNext, tbLast})
            b->setEnabled(true);
        if (model->rowCount() > 0)
            DBGridEh1->setCurrentRow(0);
        // Without a count yet the panel goes on saying the query runs until the count arrives.
        showCount();
        fillChart();
    } else {
        m_progress->stop();
        tbCancel->setEnabled(false);
        StatusPanels[2]->setText(m_shownCount); // the rows shown are still the earlier query's
        if (!cancelled)
            context().showMess(DatabaseText::forFailure(model->lastError(), DataDmText::OpenFailed), MessError,
                               model->lastError());
    }
    emit queryEnded(ok);
}

void TReportWindow::cancelQuery()
{
    DBGridEh1->gridModel()->cancel();
}

bool TReportWindow::isQuerying() const
{
    return DBGridEh1->gridModel()->isQuerying();
}

void TReportWindow::showProgress()
{
    StatusPanels[2]->setText(ReportWindowText::running(m_running.elapsed()));
}

bool TReportWindow::RunQuery()
{
    if (!startQuery())
        return false;
    bool shown = false, ended = false;
    QMetaObject::Connection c = connect(this, &TReportWindow::queryEnded, this, [&](bool ok) {
        shown = ok;
        ended = true;
    });
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    disconnect(c);
    return shown;
}

void TReportWindow::choiceChanged(FilterId id)
{
    if (m_def->modes && id == m_def->modes->choice) {
        // The result belongs to the mode it was queried in: the operator queries again.
        DBGridEh1->closeQuery();
        StatusPanels[2]->clear();
        SetupGrid();
        fillChart();
    } else if (m_def->toggle && id == m_def->toggle->filter) {
        applyToggle();
    }
}

void TReportWindow::applyToggle()
{
    if (!DBGridEh1->isOpen())
        return;
    // Printing and exporting read the grid's rows, so they follow.
    const bool all = m_def->showsEveryRow(currentFilter());
    if (DBGridEh1->setFilter(all ? Sql() : Sql(m_def->toggle->condition)))
        showCount();
    fillChart();
}

void TReportWindow::fillChart()
{
    if (!chartPage)
        return;
    if (!DBGridEh1->isOpen()) {
        chartPage->clear();
        return;
    }
    GridModel* model = DBGridEh1->gridModel();
    model->fetchAll();
    chartPage->setRows(model->rowCount(), [this](int row, const QString& f) { return rowValue(row, f); });
}

int TReportWindow::recordCount() const
{
    return DBGridEh1->isOpen() ? DBGridEh1->recordCount() : 0;
}

void TReportWindow::showCount()
{
    GridModel* model = DBGridEh1->gridModel();
    if (!DBGridEh1->isOpen() || !model->totalsKnown() || model->isQuerying())
        return;
    m_progress->stop();
    tbCancel->setEnabled(false);
    if (model->countKnown())
        StatusPanels[2]->setText(QStringLiteral("记录数/") + QString::number(recordCount()));
    else // stopped by 取消 (a failure has said so itself)
        StatusPanels[2]->setText(model->lastError().isEmpty() ? ReportWindowText::CountCancelled
                                                              : QStringLiteral("记录数/"));
}

QVariant TReportWindow::rowValue(int row, const QString& field) const
{
    const QVariant v = DBGridEh1->gridModel()->value(row, field);
    const auto kind = m_kinds.constFind(field.toLower());
    return kind == m_kinds.constEnd() ? v : normalizeValue(v, *kind);
}

DataGrid::RowColors TReportWindow::colorsOf(RowTone tone) const
{
    const QColor buttonFace = palette().color(QPalette::Button);
    switch (tone) {
    case RowTone::Stripe: return {QColor(), StripeColor};
    case RowTone::RedText: return {Qt::red, QColor()};
    case RowTone::RedOnButtonFace: return {Qt::red, buttonFace};
    case RowTone::BlueOnButtonFace: return {Qt::blue, buttonFace};
    case RowTone::BlueBackground: return {QColor(), Qt::blue};
    case RowTone::Normal: break;
    }
    return {};
}

void TReportWindow::moveFirst()
{
    m_pager->first();
}

void TReportWindow::movePrior()
{
    m_pager->prior();
}

void TReportWindow::moveNext()
{
    m_pager->next();
}

void TReportWindow::moveLast()
{
    m_pager->last();
}

namespace {
// Every row of the open result, values as the report's kinds make them: the template's QryTable.
std::shared_ptr<MemoryDataSet> resultRows(GridModel* model, const std::function<QVariant(int, const QString&)>& value)
{
    auto data = std::make_shared<MemoryDataSet>(model->fieldNames());
    if (!model->isOpen())
        return data;
    model->fetchAll();
    data->reserve(model->rowCount());
    const QStringList fields = model->fieldNames();
    for (int r = 0; r < model->rowCount(); ++r) {
        QVariantList row;
        row.reserve(fields.size());
        for (const QString& f : fields)
            row << value(r, f);
        data->addRow(row);
    }
    return data;
}
} // namespace

void TReportWindow::printReport()
{
    if (recordCount() == 0)
        return;
    Report r;
    r.LoadFromFile(reportTemplate(*m_def, m_queried));
    for (const auto& [object, text] : reportPrintTexts(*m_def, m_queried, context().state().CompanyName))
        r.setText(object, text);
    {
        BusyScope busy;
        r.bind(1, resultRows(DBGridEh1->gridModel(), [this](int row, const QString& f) { return rowValue(row, f); }),
               QStringLiteral("QryTable"));
    }
    ShowReport(context(), r, this);
}

void TReportWindow::designReport()
{
    const ReportFilter filter = DBGridEh1->isOpen() ? m_queried : currentFilter();
    Report r;
    r.LoadFromFile(reportTemplate(*m_def, filter));
    for (const auto& [object, text] : reportDesignTexts(*m_def, filter))
        r.setText(object, text);
    std::shared_ptr<MemoryDataSet> rows;
    if (DBGridEh1->isOpen()) {
        BusyScope busy;
        rows = resultRows(DBGridEh1->gridModel(), [this](int row, const QString& f) { return rowValue(row, f); });
    } else {
        // Not queried yet: the designer still offers the grid's fields.
        QStringList fields;
        for (const GridColumn& c : DBGridEh1->gridModel()->columns())
            fields << c.fieldName;
        rows = std::make_shared<MemoryDataSet>(fields);
    }
    r.bind(1, rows, QStringLiteral("QryTable"));
    DesignReport(context(), r, this);
}

void TReportWindow::exportGrid()
{
    if (!DBGridEh1->isOpen())
        return;
    const QString suggested = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                  .filePath(m_def->caption + QLatin1Char('_') + Today().toString(QStringLiteral("yyyyMMdd"))
                                            + QStringLiteral(".xlsx"));
    QString file =
        context().messages().saveFileName(QStringLiteral("导出"), suggested, QStringLiteral("Excel 工作簿 (*.xlsx)"));
    if (file.isEmpty())
        return;
    if (!file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        file += QStringLiteral(".xlsx");
    {
        // The shown texts of a row depend on its other fields (the ledger's kinds): every row is read
        // into the grid first, so the export sees what the grid would show.
        BusyScope busy;
        DBGridEh1->gridModel()->fetchAll();
    }
    ExportToExcel(DBGridEh1, m_def->caption, file);
}

bool TReportWindow::holdsAction(const QString& action) const
{
    return context().limits().showsAction(action);
}

void TReportWindow::drillDown(int row)
{
    if (recordCount() == 0 || row < 0 || m_def->drillDowns.isEmpty())
        return;
    const int kind = rowValue(row, m_def->drillKindField).toInt();
    for (const DrillDown& d : m_def->drillDowns) {
        const DocumentKind& k = documentKind(d.kind);
        if (!d.anyFlag && k.flag != kind)
            continue;
        const QString& window = k.editorClass;
        if (!holdsAction(k.window.action))
            return;
        const QString code = rowValue(row, QStringLiteral("F_Code")).toString();
        const QDate day = normalizeValue(DBGridEh1->gridModel()->value(row, QStringLiteral("F_date")), FieldKind::Date).toDate();
        if (!DocumentLinks::openDocument(window, this, code, day) && !DocumentLinks::hasEditor(window))
            context().showMess(NotOpenYetText, MessInfo);
        return;
    }
}

bool TReportWindow::handleKey(QKeyEvent* e, QWidget* target)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    if (mods == Qt::NoModifier && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        // In the grid Enter moves to the next column; elsewhere (not in a memo) to the next control.
        if (IsMemo(target) || (target && DBGridEh1->isAncestorOf(target)) || target == DBGridEh1)
            return false;
        FocusNext(this, target);
        return true;
    }
    return ChildWindow::handleKey(e, target);
}
