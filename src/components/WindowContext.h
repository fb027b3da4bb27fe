#pragma once

#include "NumberFormat.h"
#include "Permissions.h"

#include <QString>

class Database;
class MessageService;
class TdmData;
struct AppState;

// What a child window or dialog works with, handed to it when it is made (ShowChildForm passes the
// shell's): the database with the data module's services, the operator with its rights, the number
// formats and the message service. A window reads these through its context, never through the
// process's globals. The operator and the formats are read when asked for, so an open window
// follows a change of operator or of the options as it always has.
class WindowContext
{
public:
    WindowContext(TdmData& data, AppState& state, MessageService& messages)
        : m_data(&data), m_state(&state), m_messages(&messages)
    {
    }

    // The running program's context: its data module, application state and message service. The
    // shell builds its context with it; a window made without one (a test's) gets it too. Before a
    // data module exists (a window without a database in a test) it has none: data() and db() must
    // not be used then.
    static WindowContext session();

    TdmData& data() const { return *m_data; }
    Database& db() const;
    // A data module is at hand (false in a test's window without one).
    bool hasData() const { return m_data != nullptr; }
    // A data module with an open database is at hand (false in a test's window without one).
    bool hasDatabase() const;
    MessageService& messages() const { return *m_messages; }
    // ShowMess through the context's message service: a box of the given kind (with a details part
    // the operator may unfold), its answer for a question.
    int showMess(const QString& text, int kind) const;
    int showMess(const QString& text, int kind, const QString& details) const;
    // A failure the core handed back as text (kind 3); nothing for an empty text.
    void showFailure(const QString& error) const;
    // Configuration, the operator, the company texts and the options as they are now.
    AppState& state() const { return *m_state; }

    const QString& operCode() const;
    const QString& operName() const;
    NumberFormats formats() const;
    // What the current operator may reach (its role's permissions, read when asked; a failed read
    // is shown).
    LimitSet limits() const;

private:
    WindowContext(TdmData* data, AppState& state, MessageService& messages)
        : m_data(data), m_state(&state), m_messages(&messages)
    {
    }

    TdmData* m_data;
    AppState* m_state;
    MessageService* m_messages;
};
