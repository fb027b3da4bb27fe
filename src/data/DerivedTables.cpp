/*
 * Rebuilds the derived tables (sales months, then name initials) and drops or recreates the
 * dialect's marking triggers around bulk writes, running statements in order and stopping at the
 * first failure.
 */
#include "DerivedTables.h"

#include "Database.h"
#include "Dialect.h"
#include "NameInitials.h"
#include "SalesMonths.h"

bool rebuildDerivedTables(Database& db, QString* error)
{
    // && short-circuits: if the sales months fail, the initials are not rebuilt and *error keeps
    // that first failure.
    return SalesMonths::rebuild(db, error) && NameInitials::Rebuild(db, error);
}

namespace {

bool runAll(Database& db, const QStringList& statements, QString* error)
{
    // Statements run in list order; an empty list succeeds.
    for (const QString& statement : statements)
        if (!db.exec(Sql(statement))) {
            if (error) *error = db.lastError();
            return false;
        }
    return true;
}

} // namespace

bool stopDerivedMarks(Database& db, QString* error)
{
    QStringList drop;
    for (const EngineObject& t : db.dialect().triggers())
        drop << t.drop;
    return runAll(db, drop, error);
}

bool restartDerivedMarks(Database& db, QString* error)
{
    // Their functions too (PostgreSQL), as this version makes them.
    QStringList make;
    for (const EngineObject& o : db.dialect().engineObjects())
        if (o.kind == EngineObject::Kind::Function)
            make << o.sql;
    // Each trigger is dropped before it is created, so one standing under that name with other
    // text is replaced; functions come first because PostgreSQL's triggers execute them.
    for (const EngineObject& t : db.dialect().triggers())
        make << t.drop << t.sql;
    // The rebuild runs only after every statement succeeded.
    return runAll(db, make, error) && rebuildDerivedTables(db, error);
}
