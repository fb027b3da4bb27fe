#pragma once

#include "DataGrid.h"
#include "DocumentStore.h"

// The line grid of a document editor (DBGridEh1): the columns of the kind's line type with their
// footers, the columns that take input and the cells with a picker button while a document is
// edited, the red rule, and the lines as DocumentLine values. A change of quantity, price or factor
// gives the line its amount again; an amount typed stays as typed.
class DocumentLineGrid : public DataGrid
{
    Q_OBJECT
public:
    // kind must have lines; the context is the editor's (its layouts and messages).
    DocumentLineGrid(const WindowContext& context, const DocumentKind& kind, QWidget* parent = nullptr);

    const LineGrid& description() const { return m_lines; }

    // Shows the lines of the document with this code.
    void setLines(const QList<DocumentLine>& lines, const QString& code);
    // Every line of the grid, blank ones included, in the grid's order.
    QList<DocumentLine> lines() const;
    // Editing: the typed columns take input, the button columns show their buttons and (receipts)
    // Enter moves on from column to column.
    void setEditing(bool on);

    // Puts a line into the blank line at the end, else into a new line after the last one, and
    // makes it current; returns its row. The line shows as given (its amount included).
    int putLine(const DocumentLine& line, const QString& code);
    // Appends a blank line of the document with this code; returns its row.
    int appendBlank(const QString& code);
    // A line without its key (goods code, sales-out code).
    bool isBlank(int row) const;
    // What 删行 asks about this line.
    QString deleteQuestion(int row) const;
    // The sum of the lines' amounts.
    Money total() const;

Q_SIGNALS:
    // The lines or their amounts changed (the window's total box follows).
    void linesChanged();
    // The cursor left the goods-code cell of this line (by Tab, a click, the arrows) while the
    // line holds a code and no goods name yet: a text typed there and not looked up by Enter.
    void goodsCodeLeft(int row);

private:
    void recompute(int row, const QString& field);

    LineGrid m_lines;
    bool m_enterMovesOn; // Enter goes to the next column that takes input, wrapping (receipts)
};
