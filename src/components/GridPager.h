#pragma once

#include "ChildWindow.h"

#include <functional>

class DataGrid;
class QAbstractButton;

// The four toolbar rows of a pager: 首项 tbFirst (Home), 前项 tbPrior (PgUp), 后项 tbNext (PgDn),
// 末项 tbLast (End).
ToolCommands GridPagerCommands();

// The 首项 / 前项 / 后项 / 末项 buttons of a list, report or document window over a list of rows (a
// grid's, or the day's documents of an editor). Each moves the current row; a button greys out on
// the click that finds its end already reached (a click on 前项 at the first row greys 首项 and 前项),
// and every move enables the buttons of the other direction again. Moving with the grid itself
// leaves the buttons as they are.
class GridPager
{
public:
    // The list the buttons move in.
    struct Rows
    {
        std::function<int()> count;
        std::function<int()> current; // -1: none
        std::function<void(int)> moveTo;
        std::function<void()> moveToLast; // optional: moveTo(count() - 1)
    };

    GridPager(DataGrid* grid, QAbstractButton* first, QAbstractButton* prior, QAbstractButton* next,
              QAbstractButton* last);
    GridPager(Rows rows, QAbstractButton* first, QAbstractButton* prior, QAbstractButton* next, QAbstractButton* last)
        : m_rows(std::move(rows)), m_first(first), m_prior(prior), m_next(next), m_last(last)
    {
    }

    void first();
    void prior();
    void next();
    void last();

private:
    void atStart(bool on);
    void atEnd(bool on);
    int rows() const;

    Rows m_rows;
    QAbstractButton* m_first;
    QAbstractButton* m_prior;
    QAbstractButton* m_next;
    QAbstractButton* m_last;
};
