#include "DocumentEditorWindow.h"

#include "WindowContext.h"
#include "AppState.h"
#include "DataDm.h"
#include "DocumentPrint.h"
#include "Messages.h"
#include "MoneyInWords.h"
#include "Report.h"
#include "ReportUi.h"

#include <QLineEdit>

// Printing and designing the kind's templates.

namespace {
// The day's headers positioned on the shown document, and its lines.
bool bindDocument(const WindowContext& context, Report& r, DocumentStore& store, const QDate& day, const QString& code)
{
    QString error;
    std::shared_ptr<MemoryDataSet> headers, lines;
    {
        // The lines are read only when the headers came back. Either failing leaves error set,
        // binds nothing and reports through OpenFailed.
        BusyScope busy;
        headers = DataSetFromSql(context.db(), store.dayListQuery(day), &error);
        if (headers)
            lines = DataSetFromSql(context.db(), store.linesQuery(code), &error);
    }
    if (!headers || !lines) {
        context.showMess(DataDmText::OpenFailed, MessError, error);
        return false;
    }
    // There is no break, so when several codes are equal apart from case, the last of them becomes
    // the current row.
    for (int i = 0; i < headers->rowCount(); ++i)
        if (headers->value(i, QStringLiteral("F_Code")).toString().compare(code, Qt::CaseInsensitive) == 0)
            headers->setCurrentRow(i);
    r.bind(1, headers, QStringLiteral("QryMain"));
    r.bind(2, lines, QStringLiteral("QryDetail"));
    return true;
}
} // namespace

void DocumentEditorWindow::print(int templateIndex)
{
    if (listRow() < 0 || templateIndex >= kind().templates.size())
        return;
    Report r;
    r.LoadFromFile(QStringLiteral("\\Qr\\") + kind().templates.at(templateIndex).file);
    if (!bindDocument(context(), r, m_session.store(), listDay(), CurrentCode()))
        return;
    const AppState& s = context().state();
    QList<QPair<QString, QString>> texts;
    QString error;
    // A failure to build the texts is reported, but the report is still shown with whatever texts
    // came back.
    if (!DocumentReportTexts(context().db(), {s.CompanyName, s.CompanyPhone, s.CompanyFax, clientText(), m_currentTotal},
                             &texts, &error))
        context().showMess(DataDmText::OpenFailed, MessError, error);
    for (const auto& [object, text] : texts)
        r.setText(object, text);
    ShowReport(context(), r, this);
}

void DocumentEditorWindow::design(int templateIndex)
{
    if (templateIndex >= kind().templates.size())
        return;
    Report r;
    r.LoadFromFile(QStringLiteral("\\Qr\\") + kind().templates.at(templateIndex).file);
    if (!bindDocument(context(), r, m_session.store(), listDay(), CurrentCode()))
        return;
    if (kind().designFillsTotalInWords)
        r.setText(QStringLiteral("Memo37"), MoneyInWords(m_currentTotal));
    DesignReport(context(), r, this);
}
