#pragma once

#include "CliSession.h"

// One function per command, each in its own file (CliInfo.cpp, CliPrint.cpp, …), listed in
// CliCommands.cpp.
int cliInfo(CliSession& session, const QStringList& args);
int cliCheck(CliSession& session, const QStringList& args);
int cliPrint(CliSession& session, const QStringList& args);
int cliBackup(CliSession& session, const QStringList& args);
int cliRestore(CliSession& session, const QStringList& args);
int cliClear(CliSession& session, const QStringList& args);
int cliImport(CliSession& session, const QStringList& args);
int cliDoc(CliSession& session, const QStringList& args);
int cliReport(CliSession& session, const QStringList& args);
