/*
 * Implements the four pager buttons over a Rows adapter: each handler moves the current row
 * through its functions, then greys or re-enables the buttons of each direction. The grid
 * constructor wraps a DataGrid in such an adapter.
 */
#include "GridPager.h"

#include "DataGrid.h"

#include <QAbstractButton>

ToolCommands GridPagerCommands()
{
    return {
        {"tbFirst", QStringLiteral("首项"), "first", QKeySequence(Qt::Key_Home)},
        {"tbPrior", QStringLiteral("前项"), "prior", QKeySequence(Qt::Key_PageUp)},
        {"tbNext", QStringLiteral("后项"), "next", QKeySequence(Qt::Key_PageDown)},
        {"tbLast", QStringLiteral("末项"), "last", QKeySequence(Qt::Key_End)},
    };
}

GridPager::GridPager(DataGrid* grid, QAbstractButton* first, QAbstractButton* prior, QAbstractButton* next,
                     QAbstractButton* last)
    : GridPager(Rows{[grid] { return grid->isOpen() ? grid->recordCount() : 0; },
                     [grid] { return grid->currentRow(); }, [grid](int row) { grid->setCurrentRow(row); },
                     [grid] { grid->moveToLast(); }},
                first, prior, next, last)
{
}

int GridPager::rows() const
{
    return m_rows.count();
}

void GridPager::atStart(bool on)
{
    m_first->setEnabled(!on);
    m_prior->setEnabled(!on);
}

void GridPager::atEnd(bool on)
{
    m_next->setEnabled(!on);
    m_last->setEnabled(!on);
}

void GridPager::first()
{
    if (rows() > 0)
        m_rows.moveTo(0);
    atStart(true);
    atEnd(false);
}

void GridPager::prior()
{
    const int row = m_rows.current();
    // Current -1 (none) or 0 has no earlier row: the click only greys 首项 and 前项.
    if (row <= 0)
        atStart(true);
    else
        m_rows.moveTo(row - 1);
    atEnd(false);
}

void GridPager::next()
{
    const int row = m_rows.current();
    // With 5 rows, current 4 gives 4 >= 4, so the click greys 后项 and 末项 instead of moving; -1 does
    // the same.
    if (row < 0 || row >= rows() - 1)
        atEnd(true);
    else
        m_rows.moveTo(row + 1);
    atStart(false);
}

void GridPager::last()
{
    if (rows() > 0) {
        // Without moveToLast, moveTo(count() - 1) stands in for it.
        if (m_rows.moveToLast)
            m_rows.moveToLast();
        else
            m_rows.moveTo(rows() - 1);
    }
    atEnd(true);
    atStart(false);
}
