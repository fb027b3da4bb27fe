/*
 * Forwards each request to the data module, state or message service the context was built with;
 * the operator and formats are read from the state on every call.
 */
#include "WindowContext.h"

#include "AppState.h"
#include "DataDm.h"
#include "Messages.h"

WindowContext WindowContext::session()
{
    // The one place the window layer reaches the process's globals.
    return WindowContext(dmData, appState(), ::messages());
}

Database& WindowContext::db() const
{
    return m_data->db();
}

int WindowContext::showMess(const QString& text, int kind) const
{
    return m_messages->showMess(text, kind);
}

int WindowContext::showMess(const QString& text, int kind, const QString& details) const
{
    return m_messages->showMessDetails(text, kind, details);
}

void WindowContext::showFailure(const QString& error) const
{
    // An empty text means no failure, so no box is shown.
    if (!error.isEmpty())
        m_messages->showMess(error, MessError);
}

bool WindowContext::hasDatabase() const
{
    // The data module pointer is checked first because a context from session() may have none.
    return m_data && m_data->hasDatabase();
}

const QString& WindowContext::operCode() const
{
    return m_state->CurOperCode;
}

const QString& WindowContext::operName() const
{
    return m_state->CurOperName;
}

NumberFormats WindowContext::formats() const
{
    return m_state->numberFormats();
}

LimitSet WindowContext::limits() const
{
    return m_data->OperatorLimits();
}
