#include "PartFile.h"

#include "FileModes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <filesystem>
#include <system_error>

namespace {

const QString kPart = QStringLiteral(".part");
const QString kLock = QStringLiteral(".lock");

std::unique_ptr<QLockFile> lockFor(const QString& part)
{
    auto lock = std::make_unique<QLockFile>(part + kLock);
    // Stale only when its process is gone (a long copy is not stale by age); a lock taken on
    // another machine is never judged stale here, so its part stays.
    lock->setStaleLockTime(0);
    return lock;
}

// The parts beside file of files of the same kind (the same suffix) that no live process writes.
void removeStaleParts(const QString& file)
{
    const QFileInfo target(file);
    const QString pattern = target.suffix().isEmpty() ? QStringLiteral("*") + kPart
                                                      : QStringLiteral("*.") + target.suffix() + kPart;
    const QDir dir = target.absoluteDir();
    for (const QString& name : dir.entryList({pattern}, QDir::Files)) {
        const QString part = dir.filePath(name);
        std::unique_ptr<QLockFile> lock = lockFor(part);
        if (!lock->tryLock(0))
            continue; // being written
        QFile::remove(part);
        lock->unlock();
    }
}

} // namespace

PartFile::PartFile(const QString& file) : m_file(file), m_part(file + kPart) {}

PartFile::~PartFile()
{
    if (m_lock && !m_finished) {
        QFile::remove(m_part);
        m_lock->unlock();
    }
}

bool PartFile::begin(QString* error)
{
    m_lock = lockFor(m_part);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        if (error)
            *error = QStringLiteral("另一个程序正在写入 %1，请稍后再试。").arg(QDir::toNativeSeparators(m_file));
        return false;
    }
    removeStaleParts(m_file);
    QFile::remove(m_part); // ours now: what a stopped run left of it
    return FileModes::createPrivate(m_part, error);
}

bool PartFile::finish(QString* error)
{
    FileModes::takeModeOf(m_part, m_file);
    // One step: until it, the file is the complete earlier one; after it, the complete new one.
    std::error_code ec;
    std::filesystem::rename(QFile(m_part).filesystemFileName(), QFile(m_file).filesystemFileName(), ec);
    if (ec) {
        if (error)
            *error = QStringLiteral("无法写入文件 ") + QDir::toNativeSeparators(m_file) + QStringLiteral("：") +
                     QString::fromLocal8Bit(ec.message().c_str());
        return false; // the destructor removes the part
    }
    m_finished = true;
    m_lock->unlock();
    return true;
}
