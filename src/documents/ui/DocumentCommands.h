#pragma once

#include "DocumentKinds.h"

// The windows of the document kinds: the main window's command of each kind opens its window, and
// the report windows and lists open documents in them (DocumentLinks).

// The kind's window (MDI child, one instance): opened, or the open one brought forward.
void OpenDocumentWindow(DocKind kind);
// Registers the editors under their class names (DocumentKind::editorClass): the opener shows the
// window, sets the list day and shows the document. A kind whose window is a list (prepayments)
// has none.
void RegisterDocumentEditors();
