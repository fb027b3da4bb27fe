#pragma once

#include <QIcon>
#include <QString>

// The pictures of the main window's commands, drawn at run time: a coloured tile per subject with a
// simple symbol (document, chart, person, box, gear …). Action names as in the command table;
// other names ("N24", "N7" …) have their own symbols.
QIcon ActionIcon(const QString& name);
// The two icons of the operator and role lists: enabled and disabled.
QIcon ListStateIcon(bool disabled);
