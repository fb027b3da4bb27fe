#pragma once

#include "Messages.h"

// The given name of the one message box routine: shows through the service installed for the
// process. Windows and the programs use it; the core library never does (it returns its texts).
int ShowMess(const QString& text, int kind);
int ShowMess(const QString& text, int kind, const QString& details);

// Shows a failure the core handed back as text (kind 3); nothing for an empty text.
inline void ShowFailure(const QString& error)
{
    if (!error.isEmpty())
        ShowMess(error, MessError);
}
