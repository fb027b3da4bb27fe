/*
 * Forwards both message routines to the process's installed message service.
 */
#include "ShowMess.h"

int ShowMess(const QString& text, int kind)
{
    return messages().showMess(text, kind);
}

int ShowMess(const QString& text, int kind, const QString& details)
{
    return messages().showMessDetails(text, kind, details);
}
