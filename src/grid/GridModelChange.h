#pragma once

// Shared by GridModel and the statement source it shows (GridStatementSource); not part of their
// interfaces.

// Marks the model as changing its structure: a fetchMore arriving from a slot of one of the model's
// own notifications (a view or checker reacting to modelReset or rowsInserted) is ignored, so no
// listener ever sees rows inserted before it has seen the change that is still being announced.
struct ChangeScope
{
    explicit ChangeScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~ChangeScope() { --m_depth; }
    int& m_depth;
};
