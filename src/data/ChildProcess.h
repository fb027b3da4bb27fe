#pragma once

class QProcess;

// A child program that ends with this process, however this process ends (a kill included): a
// pg_dump must not go on writing a backup nobody waits for. How a child is tied to its parent
// differs per system, and this is the one place that knows; elsewhere the code stays portable.
namespace ChildProcess {

// Before QProcess::start.
void tieBeforeStart(QProcess& process);
// Once the child runs (after waitForStarted).
void tieAfterStart(QProcess& process);

} // namespace ChildProcess
