#pragma once

class QApplication;

// The start sequence: splash, data module and connection, main window, message loop. Returns the
// process exit code.
int RunTarvo(QApplication& app);
