/*
 * Converts between the core's tightly packed RGB buffers and QImage, and reads picture files from
 * disk. Each conversion copies the pixels, so neither side keeps pointing at the other's memory.
 */
#include "PictureFiles.h"

#include "MoneyInWords.h"

#include <QFile>
#include <QImageReader>

QImage ToQImage(const RawImage& raw)
{
    if (raw.isNull())
        return QImage();
    // The wrapping image only borrows raw.rgb, whose rows are exactly width*3 bytes; copy() gives
    // it its own pixels before raw can go away.
    QImage img(reinterpret_cast<const uchar*>(raw.rgb.constData()), raw.width, raw.height, raw.width * 3,
               QImage::Format_RGB888);
    return img.copy(); // own the pixels
}

RawImage FromQImage(const QImage& image)
{
    RawImage raw;
    if (image.isNull())
        return raw;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    raw.width = rgb.width();
    raw.height = rgb.height();
    raw.rgb.resize(qsizetype(raw.width) * raw.height * 3);
    // The copy goes row by row because QImage lines are padded to 4 bytes while raw rows are
    // packed: a 5-pixel row is 15 bytes in raw but 16 in the image.
    for (int y = 0; y < raw.height; ++y)
        memcpy(raw.rgb.data() + qsizetype(y) * raw.width * 3, rgb.constScanLine(y), size_t(raw.width) * 3);
    return raw;
}

QImage LoadPictureFile(const QString& path)
{
    // Kind 2 is read whole and decoded by DecodeJpeg; a file that cannot be opened or decoded
    // gives a null image.
    if (PictureKind(path) == 2) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QImage();
        RawImage raw;
        if (!DecodeJpeg(f.readAll(), &raw))
            return QImage();
        return ToQImage(raw);
    }
    QImageReader reader(path);
    // Refuse absurd sizes before any pixel is decoded.
    const QSize size = reader.size();
    // An invalid size, one the reader could not tell in advance, does not block reading.
    if (size.isValid() && (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide))
        return QImage();
    return reader.read();
}

QString PictureReadError(const QString& path)
{
    return QStringLiteral("读取文件：") + path + QStringLiteral("时发生错误！\n") +
           QStringLiteral("该文件不是标准格式的文件，或者该文件已经被损坏！");
}
