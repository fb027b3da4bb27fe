#pragma once

#include "GridRowStore.h"

#include <QVariantList>
#include <optional>
#include <vector>

struct GridBlock;

// The rows of one grid result held so far: those read in order from the first (the head), and, once
// the last rows were read after the count (GridModel::readLastRows), pages read past a gap. It knows
// which rows it holds, which page to read for a row it does not (next to what it holds, or skipping
// rows from the nearer side), and where the rows read go, joining neighbours; it reads nothing itself.
//
// A page is asked for with an Ask and placed with it once read. An Ask made before reset() is
// stale: its rows are dropped. One made while what is held changed since (another page placed over
// its place) is not placed either: the caller asks again. One page at a time is asked for the view
// (request); a read the caller waits for (need) may be made meanwhile.
//
// Nothing is evicted: a page, once read, stays until reset (the rows of a result stay what the
// count said, and the view may come back to them). Not thread-safe; owned by one model.
class GridPageCache
{
public:
    // How one page is read: where it goes, how many rows, and from which side.
    struct Plan
    {
        int start = 0;
        int want = 0;
        bool reverse = false;   // backwards from the end or from the keys `after`
        qint64 skip = 0;        // rows passed over first (a page far from any row held)
        QVariantList after;     // keys it is read after (before, when reverse); empty: from the edge
        bool sameRead(const Plan& o) const
        {
            return start == o.start && want == o.want && reverse == o.reverse && skip == o.skip;
        }
    };
    struct Ask
    {
        int generation = 0;
        int row = 0;
        Plan plan;
        bool forView = false; // asked by request
    };
    enum class Placed { Done, Stale, Moved, Held };

    // Empty, for a result of `fields` fields; asks made before are stale from now on.
    void reset(int fields);
    int generation() const { return m_generation; }

    // --- the head: rows read in order from the first ---------------------------------------------
    const GridRowStore& head() const { return m_head; }
    int headRows() const { return m_head.rowCount(); }
    // The order keys of the last row of the head, as the server sent them.
    const QVariantList& lastKey() const { return m_lastKey; }
    void appendHead(GridRowStore&& rows, const QVariantList& lastKey);

    // --- rows past a gap --------------------------------------------------------------------------
    // The result has `rows` rows, those after the head not read yet.
    void openGap(int rows);
    // True while rows of the result between what is held are still to be read.
    bool sparse() const { return m_sparse; }
    bool holds(int row) const;
    // The value of a row held (null for one that is not).
    QVariant value(int row, int field) const;
    // The page to read for a row not held (nullopt when it is held, or no gap is open). request also
    // marks it asked for the view, and gives nullopt while such a page is out.
    std::optional<Ask> need(int row, int pageRows) const;
    std::optional<Ask> request(int row, int pageRows);
    bool requesting() const { return m_requested; }
    // Places the rows read for ask (ok false: the read failed or was cancelled; its rows stay empty,
    // so the same page is not asked for again with every paint). Stale: reset since; Held: the row
    // is held already; Moved: the page to read for it is another now; nothing is placed then.
    // The request of the view is answered by any of these.
    Placed place(const Ask& ask, GridBlock& block, bool ok);
    // The rows after the head, read in one go: they join the head and the pages give way.
    void fillGap(GridRowStore&& rows, const QVariantList& lastKey);
    // The result's rows as far as known: the gap's count, or the head.
    int rows() const { return m_sparse ? m_rows : headRows(); }

private:
    struct Page
    {
        int start = 0;
        GridRowStore rows;
        QVariantList firstKey, lastKey; // order keys of its first and last row
    };
    const Page* pageOf(int row) const;
    bool plan(int row, int pageRows, Plan* plan) const;
    void insert(int start, GridRowStore rows, QVariantList firstKey, QVariantList lastKey);

    int m_fields = 0;
    int m_generation = 0;
    GridRowStore m_head;
    QVariantList m_lastKey;
    std::vector<Page> m_pages; // in row order, none touching another or the head
    bool m_sparse = false;
    int m_rows = 0;            // the result's count while sparse
    bool m_requested = false;  // a page asked for the view, not answered yet
};
