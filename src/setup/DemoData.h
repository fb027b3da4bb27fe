#pragma once

#include <QDate>
#include <QString>
#include <functional>

class Database;

// A deterministic demo business: clients, goods in a category tree with opening stock, employees,
// and documents of all five kinds that reference each other as real ones do, spread over the two
// years up to endDate. The same options always give the same rows.
struct DemoOptions
{
    int documents = 1000;            // headers of all kinds together
    quint32 seed = 20240601;
    QDate endDate;                   // invalid: today
    // Called now and then with a percentage and a short Chinese status text.
    std::function<void(int percent, const QString& text)> progress;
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

// Writes the demo rows into a database that has its schema and initial rows (and no business rows).
bool generateDemoData(Database& db, const DemoOptions& options, DemoSummary* summary, QString* error);
