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

int GridPager::rows() const
{
    return m_grid->isOpen() ? m_grid->recordCount() : 0;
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
        m_grid->setCurrentRow(0);
    atStart(true);
    atEnd(false);
}

void GridPager::prior()
{
    const int row = m_grid->currentRow();
    if (row <= 0)
        atStart(true);
    else
        m_grid->setCurrentRow(row - 1);
    atEnd(false);
}

void GridPager::next()
{
    const int row = m_grid->currentRow();
    if (row < 0 || row >= rows() - 1)
        atEnd(true);
    else
        m_grid->setCurrentRow(row + 1);
    atStart(false);
}

void GridPager::last()
{
    if (rows() > 0)
        m_grid->moveToLast();
    atEnd(true);
    atStart(false);
}
