#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class Database;
class Sql;
struct ReportField;

// One row of a result, read by column name.
using FieldValues = std::function<QVariant(const QString& name)>;

// Runs sql and hands each row to each(). With fields (the statement's columns in order, with their
// kinds) the values come as those kinds give them (money exact, as sums; dates as dates), without
// as the driver gives them. False with *error when the statement fails or a value cannot be read
// (a money beyond what a sum holds); each() may then have seen some rows.
bool ReadFieldRows(Database& db, const Sql& sql, const QList<ReportField>* fields,
                   const std::function<void(const FieldValues&)>& each, QString* error);

// The rows of sql, each made into a T by T::fromFields. On a failure *ok is false, *error says why
// and the list is empty; *error is left alone otherwise.
template <class T>
QList<T> ReadStructs(Database& db, const Sql& sql, bool* ok, QString* error, const QList<ReportField>* fields = nullptr)
{
    QList<T> list;
    const bool good = ReadFieldRows(db, sql, fields, [&list](const FieldValues& value) { list.append(T::fromFields(value)); },
                                    error);
    if (!good)
        list.clear();
    if (ok)
        *ok = good;
    return list;
}
