#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Database;

// The eight flat lists of names kept in t_code, told apart by F_type.
struct CodeListKind
{
    QString page;    // page component: its name without the first character is the kind
    QString caption; // page caption, also the grid column's title
    QString type() const { return page.mid(1); }
};

// The pages in tab order: " 员工职务 " (empduty) … "特殊符号" (abSheet1).
const QList<CodeListKind>& CodeListKinds();

struct CodeEntry
{
    qint64 id = -1; // -1: typed in and not written yet
    QString name;
};

// One list with its changes held until saved: rows typed in, names changed in place, rows
// removed. save() writes them all in one transaction; on failure nothing is written and the
// changes stay held, so the next save tries them again.
class CodeListBuffer
{
public:
    explicit CodeListBuffer(Database& db) : m_db(db) {}

    // Reads the entries of a kind (their ids order them); drops held changes. False on a database
    // error (the rows are then empty).
    bool load(const QString& type);
    const QString& type() const { return m_type; }
    const QList<CodeEntry>& rows() const { return m_rows; }
    bool hasChanges() const;

    int append(const QString& name = QString());
    void setName(int row, const QString& name);
    void remove(int row);
    // Replaces the rows by what a grid shows now: rows with an id keep it (their names may have
    // changed), rows without one are new, loaded rows that are missing are deleted.
    void setRows(const QList<CodeEntry>& rows);
    // Forgets the held changes and reads the list again.
    bool cancel() { return load(m_type); }

    // Writes the held changes with F_type = the current kind. A row typed in but left blank is not
    // an entry and is dropped. False with lastError() when the database refused.
    bool save();
    QString lastError() const { return m_error; }

private:
    Database& m_db;
    QString m_type;
    QList<CodeEntry> m_rows;
    QList<CodeEntry> m_loaded;
    QList<qint64> m_deleted;
    QString m_error;
};

// The names a box offers for a list: the non-blank ones, each once, in the order they were entered.
// A failed statement sets *ok false and gives no names.
QStringList CodeNames(Database& db, const QString& type, bool* ok = nullptr);

// Entries of a list looked up and added by the editors (units, client types).
bool CodeExists(Database& db, const QString& type, const QString& name, bool* ok = nullptr);
bool AddCode(Database& db, const QString& type, const QString& name);

// The delete question of the code-list window.
QString CodeDeleteQuestion(const QString& caption, const QString& name);
