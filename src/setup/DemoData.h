#pragma once

#include <QDate>
#include <QString>
#include <functional>

class Database;

// A deterministic demo business: clients, goods in a category tree with opening stock, employees,
// roles and operators, and documents of all five kinds that reference each other as real ones do,
// spread over the two years up to endDate. The same options always give the same rows, on either
// engine.
struct DemoOptions
{
    int documents = 1000;            // headers of all kinds together
    quint32 seed = 20240601;
    QDate endDate;                   // invalid: today
    // Called now and then with a percentage and a short Chinese status text.
    std::function<void(int percent, const QString& text)> progress;
    // Asked now and then; true stops the generation (it then fails and writes nothing).
    std::function<bool()> cancelled;
};

struct DemoSummary
{
    int clients = 0;
    int goods = 0;
    int employees = 0;
    int categories = 0;
    int orders = 0;
    int salesOut = 0;
    int returns = 0;
    int receipts = 0;
    int prepayments = 0;
    qint64 lines = 0; // order, sales and receipt lines together
};

// The last day of the demo documents: endDate when valid, else today. The documents cover the two
// years that end on it.
QDate demoLastDay(const DemoOptions& options);

// Checks a request before anything is written: false, with a Chinese message for the operator,
// when it cannot be met (a negative count, or more documents of one kind on one day than the three
// digits of a document code can number).
bool checkDemoOptions(const DemoOptions& options, QString* error);

// Writes the demo rows into a database that has its schema and initial rows and no business rows,
// in one transaction: on failure nothing is written and *error says why.
bool generateDemoData(Database& db, const DemoOptions& options, DemoSummary* summary, QString* error);
