#include "ChildProcess.h"

#include <QProcess>

#if defined(Q_OS_LINUX)
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace ChildProcess {

#if defined(Q_OS_LINUX)

// The kernel kills the child when the thread that started it ends: runProgram waits for its child
// on that thread, so that is when the process ends. A parent that died between the fork and this
// call is seen by its pid changing: the child then ends at once.
void tieBeforeStart(QProcess& process)
{
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent] {
        // Between fork and exec: async-signal-safe calls only.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
    });
}

void tieAfterStart(QProcess&) {}

#elif defined(Q_OS_WIN)

void tieBeforeStart(QProcess&) {}

// Every child goes into one job object of this process, whose handle only the system closes, when
// the process ends: the job's rule then kills what is in it. (A child is put in right after it
// started; pg_dump starts no programs of its own in that moment.)
void tieAfterStart(QProcess& process)
{
    static const HANDLE job = [] {
        HANDLE j = CreateJobObjectW(nullptr, nullptr);
        if (j) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION info = {};
            info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            SetInformationJobObject(j, JobObjectExtendedLimitInformation, &info, sizeof info);
        }
        return j;
    }();
    if (!job)
        return;
    if (HANDLE child = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, DWORD(process.processId()))) {
        AssignProcessToJobObject(job, child);
        CloseHandle(child);
    }
}

#else

// Elsewhere no tie: the child runs to its end (its output file is then a stale part, removed by
// the next run).
void tieBeforeStart(QProcess&) {}
void tieAfterStart(QProcess&) {}

#endif

} // namespace ChildProcess
