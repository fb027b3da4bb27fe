/*
 * Saves one master record inside a single transaction, in a fixed order: unique-value counts, the
 * caller's beforeWrite hook, the row's update or insert, the afterWrite hook, the name initials,
 * and only then the commit. Every early return leaves before the commit. Outcomes are Saved,
 * Refused (a duplicate value shown to the user) or Failed (a database error or a vanished row).
 * RecordResultOf maps these onto an editor's result.
 */
#include "MasterSave.h"

#include "Database.h"
#include "NameInitials.h"

MasterSaveOutcome SaveMasterRecord(Database& db, const MasterSaveDef& def, qint64 editedId, QString* error)
{
    // A negative editedId means a new record; zero or more is the F_ID of the row being edited.
    const bool editing = editedId >= 0;
    MasterSaveOutcome out;
    auto refuse = [&out](const QString& text) {
        out.kind = MasterSaveOutcome::Refused;
        out.message = text;
        return out;
    };
    auto fail = [&] {
        *error = db.lastError();
        out.kind = MasterSaveOutcome::Failed;
        out.message = def.failedText;
        return out;
    };
    // The edited record was deleted by another workstation meanwhile: nothing is written.
    auto gone = [&] {
        *error = def.goneText;
        out.kind = MasterSaveOutcome::Failed;
        out.message = def.goneText;
        return out;
    };
    // A unique-index violation on write is answered as the first unique value's duplicate. This
    // covers a row another workstation saved after the count check. Any other error is a failure.
    auto failOrDuplicate = [&] {
        return db.lastErrorIsUniqueViolation() && !def.unique.isEmpty() ? refuse(def.unique.first().duplicateText)
                                                                         : fail();
    };

    Transaction t(db);
    if (!t.started())
        return fail();
    for (const MasterUniqueValue& u : def.unique) {
        bool ok = false;
        // On edit the record's own row is excluded from the count; on insert -1 is bound in its
        // place.
        const QVariant n = db.scalar(Sql(QStringLiteral("select count(*) from ") + def.table + QStringLiteral(" where ") +
                                             u.column + QStringLiteral(" = ? and F_ID <> ?"),
                                         {u.value, editing ? editedId : qint64(-1)}),
                                     &ok);
        if (!ok)
            return fail();
        if (n.toInt() > 0)
            return refuse(u.duplicateText);
    }
    if (def.beforeWrite && !def.beforeWrite())
        return fail();
    if (editing) {
        QStringList sets;
        for (const MasterColumn& c : def.columns)
            sets << c.name + QStringLiteral(" = ?");
        Sql q(QStringLiteral("update ") + def.table + QStringLiteral(" set ") + sets.join(QStringLiteral(", ")) +
              QStringLiteral(" where F_ID = ?"));
        for (const MasterColumn& c : def.columns)
            q.bind(c.value);
        q.bind(editedId);
        int updated = 0;
        if (!db.exec(q, &updated))
            return failOrDuplicate();
        if (updated != 1)
            return gone(); // whatever beforeWrite wrote is rolled back with it
        out.id = editedId;
    } else {
        // The insertOnly columns lead the list. For example, 1 insert-only and 3 shared columns
        // give four names and "values(?" plus ",?" repeated 3 times, that is values(?,?,?,?).
        const QList<MasterColumn> columns = def.insertOnly + def.columns;
        QStringList names;
        for (const MasterColumn& c : columns)
            names << c.name;
        Sql q(QStringLiteral("insert into ") + def.table + QStringLiteral("(") + names.join(u',') +
              QStringLiteral(") values(?") + QStringLiteral(",?").repeated(int(columns.size()) - 1) +
              QStringLiteral(")"));
        for (const MasterColumn& c : columns)
            q.bind(c.value);
        out.id = db.insertReturningId(q);
        if (out.id < 0)
            return failOrDuplicate();
    }
    if (def.afterWrite && !def.afterWrite(out.id))
        return fail();
    // The initials the searches find the name by, with it in the same transaction.
    if (!NameInitials::Store(db, def.table, {{out.id, def.name}}, nullptr))
        return fail();
    if (!t.commit())
        return fail();
    out.kind = MasterSaveOutcome::Saved;
    return out;
}

RecordSaveResult RecordResultOf(const MasterSaveOutcome& saved, const QString& code)
{
    RecordSaveResult r;
    r.message = saved.message;
    // Refused and Failed both leave ok false and carry the message; ok, id and code are set only
    // for Saved.
    r.focusCode = saved.kind == MasterSaveOutcome::Refused;
    r.failed = saved.kind == MasterSaveOutcome::Failed;
    if (saved.kind == MasterSaveOutcome::Saved) {
        r.ok = true;
        r.id = saved.id;
        r.code = code;
    }
    return r;
}
