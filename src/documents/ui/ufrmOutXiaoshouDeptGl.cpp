/*
 * Builds the sales-out editor window; the constructor taking a context registers actXsd, which
 * opens the order-line picker for the chosen client.
 */
#include "ufrmOutXiaoshouDeptGl.h"

#include "DocumentDialogs.h"

#include <QAction>
#include <QLineEdit>

TfrmOutXiaoshouDeptGl::TfrmOutXiaoshouDeptGl(QWidget* parent) : TfrmOutXiaoshouDeptGl(WindowContext::session(), parent)
{
}

TfrmOutXiaoshouDeptGl::TfrmOutXiaoshouDeptGl(const WindowContext& windowContext, QWidget* parent)
    : DocumentEditorWindow(windowContext, documentKind(DocKind::SalesOut), parent)
{
    actXsd = onKindCommand(QStringLiteral("actXsd"), [this] {
        // The client check runs first and short-circuits, so refuseIfChecked is not reached when
        // no client is chosen.
        if (refuseWithoutClient(OrderPickerNeedsClient) || refuseIfChecked())
            return;
        PickOrderLines(context(), this, cbeClient->text().trimmed(), *this);
    });
}
