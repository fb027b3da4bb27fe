#pragma once

#include "NumberFormat.h"
#include "ReportDataSet.h"
#include "ReportRenderer.h"
#include "ReportTemplate.h"

#include <QList>
#include <QPair>
#include <QString>
#include <memory>

// A report as a window prints it: a template, texts for named objects, and one or two data sets.
//
//   Report r;
//   r.LoadFromFile(QStringLiteral("\\Qr\\frXiaoshouOutDept.frf"));   // any letter case
//   r.setText(QStringLiteral("Memo34"), companyName);
//   r.bind(1, headers, QStringLiteral("QryMain"));                       // positioned on the document
//   r.bind(2, lines, QStringLiteral("QryDetail"));
//   ShowReport(r);    // preview, print, PDF (ReportUi.h)
//   DesignReport(r);  // the designer on the same template
//
// A template file that is missing is no dead end: the report lays out a default table of the bound
// columns (title, the texts the window set, the rows, sums of amounts and quantities), and the
// designer saves that layout as the new file. Texts for objects the template lacks are ignored.
class Report
{
public:
    Report();

    // Finds the template beside the executable under Qr/ (or in `folder`) without regard to letter
    // case and reads it. False when there is no such file (the default layout is used; hasTemplate()
    // stays false) or when the file cannot be read (lastError() says why; the default layout is used
    // as well, and the designer would replace the broken file).
    bool LoadFromFile(const QString& name, const QString& folder = QString());
    // A template made in code (the grid printer); path is where the designer saves it, if anywhere.
    void setTemplate(std::shared_ptr<ReportTemplate> layout, const QString& path = QString());

    QString templateName() const { return m_name; }
    QString templatePath() const { return m_path; }
    bool hasTemplate() const { return m_loaded; }
    QString lastError() const { return m_error; }

    // The template being printed and designed; the default layout when none was loaded.
    ReportTemplate& layout();
    const ReportTemplate& layout() const { return const_cast<Report*>(this)->layout(); }

    // Texts for named objects, applied when the report is prepared (and shown in the designer).
    void setText(const QString& objectName, const QString& text);
    // The formats of quantities, prices and amounts in the default table (no decimals unless set).
    void setNumberFormats(const NumberFormats& formats);
    QString text(const QString& objectName) const;
    const QList<QPair<QString, QString>>& texts() const { return m_texts; }

    // Data set 1 (the report's main data) and 2 (the lines, where used). The name is the one the
    // window uses for it ("QryTable", "QryMain", "QryDetail"); templates refer to fields as
    // [Name."F_Field"]. A default layout names its data set by it.
    void bind(int slot, std::shared_ptr<ReportDataSet> data, const QString& name = QString());
    std::shared_ptr<ReportDataSet> dataSet(int slot) const;
    QString dataSetName(int slot) const;
    // Field expressions the designer offers for insertion: [Name."F_Field"] for every bound column.
    QStringList fieldExpressions() const;

    // Lays the report out with the texts applied (the template itself keeps its own texts).
    RenderedReport prepare() const;
    bool exportPdf(const QString& path, QString* error) const;
    // Saves the template to templatePath() (Qr/ and the name given to LoadFromFile when it was new).
    bool saveTemplate(QString* error);

    // The caption of the preview window.
    QString caption() const;

private:
    std::shared_ptr<ReportTemplate> buildDefaultLayout() const;

    QString m_name;
    QString m_path;
    QString m_error;
    bool m_loaded = false;
    std::shared_ptr<ReportTemplate> m_layout;
    QList<QPair<QString, QString>> m_texts;
    NumberFormats m_formats = BuildNumberFormats(0, 0, 0);
    std::shared_ptr<ReportDataSet> m_data[3];
    QString m_dataName[3];
};
