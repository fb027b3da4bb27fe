#pragma once

#include <QString>

// Database files, backups and the copies a restore keeps hold every business row and the password
// hashes: they are made readable by their owner only, and a file that is replaced keeps the mode
// its owner gave it.
namespace FileModes {

// Creates path empty with owner-only rights (an existing file is emptied and keeps its mode).
bool createPrivate(const QString& path, QString* error);
// Gives path the mode of model when model exists, owner-only rights otherwise: for a file written
// under another name and then renamed over model.
void takeModeOf(const QString& path, const QString& model);

} // namespace FileModes
