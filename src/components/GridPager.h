#pragma once

#include "ChildWindow.h"

class DataGrid;
class QAbstractButton;

// The four toolbar rows of a pager: 首项 tbFirst (Home), 前项 tbPrior (PgUp), 后项 tbNext (PgDn),
// 末项 tbLast (End).
ToolCommands GridPagerCommands();

// The 首项 / 前项 / 后项 / 末项 buttons of a list or report window over its grid's rows. Each moves
// the grid's current row; a button greys out on the click that finds its end already reached (a
// click on 前项 at the first row greys 首项 and 前项), and moving away from an end enables the buttons
// of that end again. Moving with the grid itself leaves the buttons as they are.
class GridPager
{
public:
    GridPager(DataGrid* grid, QAbstractButton* first, QAbstractButton* prior, QAbstractButton* next,
              QAbstractButton* last)
        : m_grid(grid), m_first(first), m_prior(prior), m_next(next), m_last(last)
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

    DataGrid* m_grid;
    QAbstractButton* m_first;
    QAbstractButton* m_prior;
    QAbstractButton* m_next;
    QAbstractButton* m_last;
};
