/*
 * Creates files that only their owner can read and write, and copies one file's permissions onto
 * another, falling back to owner-only rights.
 */
#include "FileModes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace FileModes {

namespace {
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

bool createPrivate(const QString& path, QString* error)
{
    QFile f(path);
    // An existing file is only truncated, so it keeps its mode; a new one is opened with NewOnly,
    // which fails if a file of that name appears in between.
    const bool existed = f.exists();
    // Created with the rights given, not first with the process's defaults and changed afterwards.
    if (!(existed ? f.open(QIODevice::WriteOnly | QIODevice::Truncate)
                  : f.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))) {
        if (error) *error = QStringLiteral("无法写入文件 ") + QDir::toNativeSeparators(path) + QStringLiteral("：") + f.errorString();
        return false;
    }
    return true;
}

void takeModeOf(const QString& path, const QString& model)
{
    // A missing model means the file is written for the first time, so it gets owner-only rights.
    if (QFileInfo::exists(model))
        QFile::setPermissions(path, QFile::permissions(model));
    else
        QFile::setPermissions(path, kOwnerOnly);
}

} // namespace FileModes
