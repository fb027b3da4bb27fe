#pragma once

#include <QByteArray>
#include <QString>

// A picture as plain pixels: 3 bytes (R, G, B) per pixel, rows from the top, no padding. The core
// encodes and decodes photographs in this form; windows convert it to and from what they show.
struct RawImage
{
    int width = 0;
    int height = 0;
    QByteArray rgb;

    bool isNull() const { return width <= 0 || height <= 0 || rgb.size() != qsizetype(width) * height * 3; }
};

// JPEG through libjpeg-turbo. quality 1–100.
bool EncodeJpeg(const RawImage& image, QByteArray* jpeg, int quality = 90, QString* error = nullptr);
bool DecodeJpeg(const QByteArray& jpeg, RawImage* image, QString* error = nullptr);

// BMP as this program writes it: 24 bits per pixel, uncompressed. Reading also takes 32-bit
// uncompressed files; other kinds are refused.
QByteArray EncodeBmp(const RawImage& image);
bool DecodeBmp(const QByteArray& bmp, RawImage* image, QString* error = nullptr);

// The photograph as an employee record stores it, by the kind of its file name (PictureKind):
// a BMP for ".bmp", a JPEG for ".jpg"/".jpeg", nothing (a null array) for any other kind or for no
// picture. False when the picture could not be encoded.
bool PhotoForStorage(const QString& fileName, const RawImage& image, QByteArray* stored, QString* error = nullptr);
// The picture a stored photograph holds; a null image for other kinds, no data, or data that
// cannot be read.
RawImage PhotoFromStorage(const QString& fileName, const QByteArray& stored);

// Pictures larger than this (either side) are refused rather than decoded.
constexpr int kMaxPictureSide = 20000;
