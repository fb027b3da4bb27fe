#pragma once

#include "ReportRenderer.h"
#include "WindowContext.h"

#include <QDialog>
#include <memory>

class QAction;
class QLabel;
class QPrintPreviewWidget;
class QPrinter;
class Report;

// The print preview of a report: pages at any zoom, printing (with the system's print dialog) and
// export to PDF (the file is asked through the message service).
class TfrmReportPreview : public QDialog
{
    Q_OBJECT
public:
    TfrmReportPreview(const WindowContext& context, const Report& report, QWidget* parent = nullptr);
    ~TfrmReportPreview() override;

    const RenderedReport& rendered() const { return m_rendered; }
    int pageCount() const { return m_rendered.pageCount(); }
    int currentPage() const; // from 1

    // Writes the PDF after asking for the file; false when cancelled or failed (failures are shown).
    bool exportPdf();
    void printReport();

private:
    void paintPages(QPrinter* printer);
    void updatePageLabel();

    WindowContext m_context;
    RenderedReport m_rendered;
    QString m_caption;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget* m_view = nullptr;
    QLabel* m_pageLabel = nullptr;
    QLabel* m_status = nullptr;
};
