#pragma once

#include "ConnectionSettings.h"
#include "DemoData.h"

#include <QString>
#include <functional>

// One set-up run, as the command line or the dialog asks for it.
struct SetupRequest
{
    ConnectionSettings settings;
    QString baseDir;        // where a relative SQLite file lives (the program's folder)
    bool replace = false;   // drop an existing database first
    int demoDocuments = 0;  // 0: no demo data
    quint32 seed = 20240601;
    QDate demoEndDate;      // invalid: today
    // PostgreSQL, given a superuser: make a login role of the program's own (no superuser, owner of
    // the database and of everything in it) for the program to connect as. Set when the connection
    // is written to Config.ini, the only place its password is kept.
    bool programRole = false;
    // Asked between the steps and during the demo data; true abandons the run.
    std::function<bool()> cancelled;
};

// Creates the database with schema and initial rows, then the demo data when asked. A run that
// fails or is cancelled removes what it began: no database is left that claims to be complete
// without being so. progress receives a percentage and a status text; message the outcome in
// Chinese.
// connection receives what the program is to connect with: the request's settings, or the role made
// for the program.
bool RunSetup(const SetupRequest& request, const std::function<void(int, const QString&)>& progress,
              QString* message, DemoSummary* summary = nullptr, ConnectionSettings* connection = nullptr);
