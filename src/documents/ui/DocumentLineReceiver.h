#pragma once

#include "DocumentStore.h"

#include <QString>

// The document editor a line picker appends whole document lines to: the return picker takes
// sales-out lines into a return, the order picker order lines into a sales out, the receipt picker
// sales outs into a receipt. The editor computes
// the line amount, posts the line and shows it.
class DocumentLineReceiver
{
public:
    virtual ~DocumentLineReceiver() = default;
    virtual QString currentDocCode() const = 0; // the code of the document being edited
    virtual void appendDocumentLine(const DocumentLine& line) = 0;
    // The lines the document holds now (the order and receipt pickers leave out what it took).
    virtual QList<DocumentLine> currentLines() const { return {}; }
};
