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
