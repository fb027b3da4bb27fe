#pragma once

#include "Photos.h"

#include <QImage>
#include <QString>

// Between the core's plain pixels and the pictures windows show.
QImage ToQImage(const RawImage& raw);
RawImage FromQImage(const QImage& image);

// Reads a picture file: ".jpg"/".jpeg" (any letter case) through the JPEG decoder, every other
// kind through Qt's image readers. A null image when it cannot be read.
QImage LoadPictureFile(const QString& path);
// The message for a picture file that cannot be read.
QString PictureReadError(const QString& path);
