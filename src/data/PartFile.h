#pragma once

#include <QString>
#include <memory>

class QLockFile;

// A file written under a neighbouring name ("<file>.part") and moved over the real one in one step
// once it is complete: a run stopped halfway (failed, killed, its machine gone) never leaves half a
// file under the real name, nor empties the one there. While the part is written, a lock beside it
// ("<file>.part.lock") says that a live process is at it; a part whose lock nobody holds is what a
// stopped run left, and the next run removes it (and those of its neighbours of the same kind).
class PartFile
{
public:
    explicit PartFile(const QString& file);
    ~PartFile(); // an unfinished part goes
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // Takes the part's lock (refused while another process writes the same file), removes the stale
    // parts beside it, and creates the part empty and owner-only. False with *error otherwise.
    bool begin(QString* error);
    const QString& path() const { return m_part; }
    // The part, complete, replaces the file (keeping the mode the file had); the lock goes.
    bool finish(QString* error);

private:
    QString m_file;
    QString m_part;
    std::unique_ptr<QLockFile> m_lock;
    bool m_finished = false;
};
