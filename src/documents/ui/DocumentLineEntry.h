#pragma once

#include <memory>

class DocumentEditorWindow;
struct DocumentLine;

// How one type of lines (DocLines) takes input in a document editor, beyond what its grid
// description (LineGrid) says: what Enter does in its cells, what a text left in its key cell does,
// its picker and what a line handed in by a picker still needs. The editor asks its line type; it
// never asks which type that is.
class DocumentLineEntry
{
public:
    virtual ~DocumentLineEntry() = default;
    // Enter in a cell of the line grid while a document is edited (row valid).
    virtual void enter(int row, int column) { (void)row, (void)column; }
    // The cursor left the key cell of `row` with a text typed there and not yet taken.
    virtual void keyCellLeft(int row) { (void)row; }
    // The picker of the line type (货品资料, a cell's "…" button); none by default.
    virtual void pick() {}
    // A line handed in by a picker, before it is put into the grid.
    virtual void complete(DocumentLine& line) const { (void)line; }
};

// The line entry of the editor's kind's line type.
std::unique_ptr<DocumentLineEntry> makeLineEntry(DocumentEditorWindow& editor);
