/*
 * Keeps one process-wide table, built on first use, that maps a window class name to its opener;
 * the three functions only read or write that table.
 */
#include "DocumentLinks.h"

#include <QHash>

namespace DocumentLinks {

namespace {
QHash<QString, Opener>& editors()
{
    static QHash<QString, Opener> table;
    return table;
}
} // namespace

void registerEditor(const QString& windowClass, Opener opener)
{
    // QHash::insert replaces any earlier opener registered under the same class.
    editors().insert(windowClass, std::move(opener));
}

bool hasEditor(const QString& windowClass)
{
    return editors().contains(windowClass);
}

bool openDocument(const QString& windowClass, QWidget* owner, const QString& code, const QDate& day)
{
    const auto it = editors().constFind(windowClass);
    return it != editors().constEnd() && (*it)(owner, code, day);
}

} // namespace DocumentLinks
