/*
 * Shows a prepared report in a print preview, with commands to print, export to PDF, page through
 * and zoom. The constructor renders the report once with prepare(). The preview widget then asks
 * paintPages to draw every page onto its own printer each time it refreshes, and the page label
 * follows previewChanged. Printing and PDF export reuse those rendered pages, so the report is not
 * prepared again while the window is open. Page numbers shown to the operator start at 1, while
 * PaintReportPage takes a zero-based index.
 */
#include "uFrmReportPreview.h"

#include "Messages.h"
#include "Report.h"
#include "ReportUi.h"
#include "ReportPainter.h"

#include <QAction>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Turns the report's page setup into a Qt page layout: the exact paper size in millimetres, its
// orientation and zero margins.
QPageLayout pageLayoutOf(const RenderedReport& r)
{
    // A rendered report without a layout falls back to a default ReportPageSetup, so the preview
    // still has a page to show.
    const ReportPageSetup setup = r.layout ? r.layout->page : ReportPageSetup();
    return QPageLayout(QPageSize(setup.paperSize, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

} // namespace

// The report is rendered here once; every later paint, print and export draws from m_rendered and
// m_caption.
TfrmReportPreview::TfrmReportPreview(const WindowContext& context, const Report& report, QWidget* parent)
    : QDialog(parent), m_context(context), m_rendered(report.prepare()), m_caption(report.caption()),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("frmReportPreview"));
    setWindowTitle(QStringLiteral("打印预览 - %1").arg(m_caption));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(1000, 760);

    // Full-page mode with the zero-margin layout puts painter coordinates at the corner of the
    // paper rather than inside a printable area.
    m_printer->setFullPage(true);
    m_printer->setPageLayout(pageLayoutOf(m_rendered));
    m_printer->setDocName(m_caption);

    QToolBar* toolbar = NewReportToolBar(this);
    auto add = [toolbar](const char* name, const QString& text, const QString& tip) {
        return AddReportCommand(toolbar, name, text, tip);
    };
    QAction* print = add("tbPrint", QStringLiteral("打印"), QStringLiteral("打印报表 (Ctrl+P)"));
    print->setShortcut(QKeySequence::Print);
    QAction* pdf = add("tbPdf", QStringLiteral("导出PDF"), QStringLiteral("把报表保存为 PDF 文件"));
    toolbar->addSeparator();
    QAction* first = add("tbFirst", QStringLiteral("首页"), QStringLiteral("第一页 (Home)"));
    QAction* prior = add("tbPrior", QStringLiteral("上页"), QStringLiteral("上一页 (PgUp)"));
    QAction* next = add("tbNext", QStringLiteral("下页"), QStringLiteral("下一页 (PgDn)"));
    QAction* last = add("tbLast", QStringLiteral("末页"), QStringLiteral("最后一页 (End)"));
    first->setShortcut(Qt::Key_Home);
    prior->setShortcut(Qt::Key_PageUp);
    next->setShortcut(Qt::Key_PageDown);
    last->setShortcut(Qt::Key_End);
    toolbar->addSeparator();
    QAction* zoomIn = add("tbZoomIn", QStringLiteral("放大"), QStringLiteral("放大 (+)"));
    QAction* zoomOut = add("tbZoomOut", QStringLiteral("缩小"), QStringLiteral("缩小 (-)"));
    QAction* fitWidth = add("tbFitWidth", QStringLiteral("页宽"), QStringLiteral("按页宽显示"));
    QAction* fitPage = add("tbFitPage", QStringLiteral("整页"), QStringLiteral("显示整页"));
    zoomIn->setShortcut(Qt::Key_Plus);
    zoomOut->setShortcut(Qt::Key_Minus);
    toolbar->addSeparator();
    QAction* exit = add("tbExit", QStringLiteral("退出"), QStringLiteral("关闭预览 (Esc)"));

    // The widget previews onto m_printer, so that printer's layout decides the page size shown on
    // screen.
    m_view = new QPrintPreviewWidget(m_printer.get(), this);
    m_view->setObjectName(QStringLiteral("pvReport"));
    connect(m_view, &QPrintPreviewWidget::paintRequested, this, &TfrmReportPreview::paintPages);
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, &TfrmReportPreview::updatePageLabel);

    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    // Warnings from rendering stay in the status bar so the operator sees them before printing.
    if (!m_rendered.warnings.isEmpty())
        m_status->setText(QStringLiteral("报表格式中有数据里找不到的内容：%1").arg(m_rendered.warnings.join(QStringLiteral("；"))));
    auto* statusBar = new QStatusBar(this);
    statusBar->setSizeGripEnabled(false);
    statusBar->addWidget(m_pageLabel);
    statusBar->addWidget(m_status, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(m_view, 1);
    layout->addWidget(statusBar);

    connect(print, &QAction::triggered, this, &TfrmReportPreview::printReport);
    connect(pdf, &QAction::triggered, this, &TfrmReportPreview::exportPdf);
    // Navigation clamps to the range 1 to pageCount, and each command refreshes the page label
    // itself.
    connect(first, &QAction::triggered, this, [this] { m_view->setCurrentPage(1); updatePageLabel(); });
    connect(prior, &QAction::triggered, this, [this] { m_view->setCurrentPage(std::max(1, m_view->currentPage() - 1)); updatePageLabel(); });
    connect(next, &QAction::triggered, this, [this] { m_view->setCurrentPage(std::min(m_view->pageCount(), m_view->currentPage() + 1)); updatePageLabel(); });
    connect(last, &QAction::triggered, this, [this] { m_view->setCurrentPage(m_view->pageCount()); updatePageLabel(); });
    connect(zoomIn, &QAction::triggered, m_view, [this] { m_view->zoomIn(1.25); });
    connect(zoomOut, &QAction::triggered, m_view, [this] { m_view->zoomOut(1.25); });
    connect(fitWidth, &QAction::triggered, m_view, &QPrintPreviewWidget::fitToWidth);
    connect(fitPage, &QAction::triggered, m_view, &QPrintPreviewWidget::fitInView);
    connect(exit, &QAction::triggered, this, &QDialog::reject);

    // updatePreview raises paintRequested, which fills the view through paintPages.
    m_view->fitToWidth();
    m_view->updatePreview();
}

TfrmReportPreview::~TfrmReportPreview() = default;

int TfrmReportPreview::currentPage() const
{
    return m_view->currentPage();
}

void TfrmReportPreview::paintPages(QPrinter* printer)
{
    // The preview hands in its own printer, so full-page mode is set again before painting on it.
    printer->setFullPage(true);
    QPainter p;
    if (!p.begin(printer))
        return;
    // At least one page is painted even when the report has none, so PaintReportPage is then
    // called with index 0.
    const int pages = std::max(1, m_rendered.pageCount());
    for (int i = 0; i < pages; ++i) {
        // newPage only goes between pages; calling it before the first would leave a blank leading
        // page.
        if (i > 0)
            printer->newPage();
        PaintReportPage(p, m_rendered, i);
    }
    p.end();
}

void TfrmReportPreview::updatePageLabel()
{
    m_pageLabel->setText(QStringLiteral("第 %1 页 / 共 %2 页").arg(m_view->currentPage()).arg(m_rendered.pageCount()));
}

// Prints on a fresh printer rather than the preview's, so choices made in the print dialog do not
// change the preview.
void TfrmReportPreview::printReport()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_caption);
    printer.setPageLayout(pageLayoutOf(m_rendered));
    printer.setFullPage(true);
    // Offers the whole report as the default range in the dialog.
    printer.setFromTo(1, m_rendered.pageCount());
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog may have changed the paper; the report keeps its own page.
    printer.setPageLayout(pageLayoutOf(m_rendered));
    printer.setFullPage(true);
    QPainter p;
    if (!p.begin(&printer)) {
        m_context.showMess(QStringLiteral("打印失败，请检查打印机设置！"), MessError);
        return;
    }
    // A zero bound from the dialog means no range was chosen, so printing falls back to the first
    // or last page. With a range of 2 to 5 on a three-page report, to is clamped to 3 and pages 2
    // and 3 are painted with indices 1 and 2.
    int from = printer.fromPage() > 0 ? printer.fromPage() : 1;
    int to = printer.toPage() > 0 ? printer.toPage() : m_rendered.pageCount();
    to = std::min(to, m_rendered.pageCount());
    for (int i = from; i <= to; ++i) {
        if (i > from)
            printer.newPage();
        PaintReportPage(p, m_rendered, i - 1);
    }
    p.end();
}

bool TfrmReportPreview::exportPdf()
{
    // Suggests the caption as the file name in the Documents folder, or a generic name when the
    // caption is empty.
    const QString dir = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                            .filePath(m_caption.isEmpty() ? QStringLiteral("报表.pdf") : m_caption + QStringLiteral(".pdf"));
    QString path = m_context.messages().saveFileName(QStringLiteral("导出PDF"), dir, QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return false;
    // Appends the extension when the chosen name lacks it, in any letter case.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    QString error;
    // The busy scope is held for the whole export and ends when the method returns.
    BusyScope busy;
    // On failure the exporter's error text is shown and the status line is left unchanged.
    if (!ExportReportPdf(m_rendered, path, &error)) {
        m_context.showMess(error, MessError);
        return false;
    }
    m_status->setText(QStringLiteral("已导出到 %1").arg(QDir::toNativeSeparators(path)));
    return true;
}
