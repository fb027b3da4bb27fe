/*
 * Converts RawImage pixels to and from JPEG through libjpeg-turbo, and to and from BMP by hand. It
 * picks the stored format of an employee photograph from its file name. Both decoders check the
 * declared size against kMaxPictureSide before allocating. They fill a local image and copy it to
 * the caller only on success. PhotoForStorage and PhotoFromStorage dispatch on PictureKind and
 * treat other kinds and empty data as no picture.
 */
#include "Photos.h"

#include "MoneyInWords.h"

#include <QtEndian>

#include <turbojpeg.h>

#include <memory>

namespace {
// Owns a turbojpeg compressor or decompressor handle and destroys it when the scope ends, so every
// return path releases it; h is null when creation failed.
struct TjHandle
{
    explicit TjHandle(bool compress) : h(compress ? tjInitCompress() : tjInitDecompress()) {}
    ~TjHandle()
    {
        if (h)
            tjDestroy(h);
    }
    tjhandle h;
};

QString tjError(tjhandle h)
{
    return QString::fromLocal8Bit(tjGetErrorStr2(h));
}

// Takes qint64 so that header values from DecodeBmp are compared before any narrowing to int.
bool sizeAcceptable(qint64 w, qint64 h)
{
    return w > 0 && h > 0 && w <= kMaxPictureSide && h <= kMaxPictureSide;
}

quint32 le32(const uchar* p) { return qFromLittleEndian<quint32>(p); }
quint16 le16(const uchar* p) { return qFromLittleEndian<quint16>(p); }
} // namespace

bool EncodeJpeg(const RawImage& image, QByteArray* jpeg, int quality, QString* error)
{
    if (image.isNull()) {
        if (error) *error = QStringLiteral("no picture");
        return false;
    }
    TjHandle tj(true);
    if (!tj.h) {
        if (error) *error = QStringLiteral("JPEG encoder unavailable");
        return false;
    }
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // The pitch is width*3 because RawImage rows are unpadded, and quality is clamped, so 0
    // becomes 1. With out null, turbojpeg allocates the buffer, which tjFree must release.
    const int rc = tjCompress2(tj.h, reinterpret_cast<const unsigned char*>(image.rgb.constData()), image.width,
                               image.width * 3, image.height, TJPF_RGB, &out, &size, TJSAMP_420,
                               qBound(1, quality, 100), TJFLAG_ACCURATEDCT);
    if (rc != 0) {
        if (error) *error = tjError(tj.h);
        if (out)
            tjFree(out);
        return false;
    }
    *jpeg = QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
    tjFree(out);
    return true;
}

bool DecodeJpeg(const QByteArray& jpeg, RawImage* image, QString* error)
{
    TjHandle tj(false);
    if (!tj.h) {
        if (error) *error = QStringLiteral("JPEG decoder unavailable");
        return false;
    }
    int w = 0, h = 0, subsamp = 0, colorspace = 0;
    const auto* src = reinterpret_cast<const unsigned char*>(jpeg.constData());
    if (tjDecompressHeader3(tj.h, src, static_cast<unsigned long>(jpeg.size()), &w, &h, &subsamp, &colorspace) != 0) {
        if (error) *error = tjError(tj.h);
        return false;
    }
    if (!sizeAcceptable(w, h)) {
        if (error) *error = QStringLiteral("picture too large");
        return false;
    }
    RawImage img;
    img.width = w;
    img.height = h;
    // Allocated only after the size check, so 20000 by 20000 gives at most 1,200,000,000 bytes.
    img.rgb.resize(qsizetype(w) * h * 3);
    if (tjDecompress2(tj.h, src, static_cast<unsigned long>(jpeg.size()), reinterpret_cast<unsigned char*>(img.rgb.data()),
                      w, w * 3, h, TJPF_RGB, TJFLAG_ACCURATEDCT) != 0) {
        // A warning (a slightly damaged file) still leaves a usable picture.
        if (tjGetErrorCode(tj.h) != TJERR_WARNING) {
            if (error) *error = tjError(tj.h);
            return false;
        }
    }
    *image = img;
    return true;
}

QByteArray EncodeBmp(const RawImage& image)
{
    if (image.isNull())
        return QByteArray();
    // Each BMP row is padded to a multiple of 4 bytes: width 5 needs 15 bytes, rounded up to 16.
    const int stride = (image.width * 3 + 3) & ~3;
    const quint32 pixelBytes = quint32(stride) * quint32(image.height);
    // 54 bytes are the 14-byte file header plus the 40-byte info header; pixel data follows.
    QByteArray out(54 + qsizetype(pixelBytes), '\0');
    auto* p = reinterpret_cast<uchar*>(out.data());
    p[0] = 'B';
    p[1] = 'M';
    qToLittleEndian<quint32>(quint32(out.size()), p + 2);
    qToLittleEndian<quint32>(54, p + 10);      // pixel data offset
    qToLittleEndian<quint32>(40, p + 14);      // BITMAPINFOHEADER
    qToLittleEndian<qint32>(image.width, p + 18);
    qToLittleEndian<qint32>(image.height, p + 22); // positive: rows from the bottom
    qToLittleEndian<quint16>(1, p + 26);       // planes
    qToLittleEndian<quint16>(24, p + 28);      // bits per pixel
    qToLittleEndian<quint32>(0, p + 30);       // BI_RGB
    qToLittleEndian<quint32>(pixelBytes, p + 34);
    qToLittleEndian<qint32>(3780, p + 38);     // 96 dpi
    qToLittleEndian<qint32>(3780, p + 42);
    const auto* src = reinterpret_cast<const uchar*>(image.rgb.constData());
    for (int y = 0; y < image.height; ++y) {
        // Rows are stored bottom-up, so output row y takes source row height-1-y, and each pixel's
        // bytes are reordered from RGB to BGR.
        const uchar* s = src + qsizetype(image.height - 1 - y) * image.width * 3;
        uchar* d = p + 54 + qsizetype(y) * stride;
        for (int x = 0; x < image.width; ++x, s += 3, d += 3) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    }
    return out;
}

bool DecodeBmp(const QByteArray& bmp, RawImage* image, QString* error)
{
    auto refuse = [error](const char* why) {
        if (error) *error = QString::fromLatin1(why);
        return false;
    };
    if (bmp.size() < 54 || bmp.at(0) != 'B' || bmp.at(1) != 'M')
        return refuse("not a BMP picture");
    const auto* p = reinterpret_cast<const uchar*>(bmp.constData());
    const quint32 offset = le32(p + 10);
    const quint32 header = le32(p + 14);
    if (header < 40)
        return refuse("unsupported BMP header");
    // Width and height are read as signed 32-bit values; a negative height marks a top-down file
    // and is made positive.
    const qint64 w = qint32(le32(p + 18));
    const qint64 hRaw = qint32(le32(p + 22));
    const bool topDown = hRaw < 0;
    const qint64 h = topDown ? -hRaw : hRaw;
    const int bpp = le16(p + 28);
    const quint32 compression = le32(p + 30);
    if (!sizeAcceptable(w, h))
        return refuse("unsupported BMP size");
    // Only 24-bit BI_RGB and 32-bit BI_RGB or bitfields (compression 3) are accepted; a 32-bit
    // pixel's fourth byte is skipped.
    if (!((bpp == 24 && compression == 0) || (bpp == 32 && (compression == 0 || compression == 3))))
        return refuse("unsupported BMP kind");
    // Bits per row are rounded up to 32. At width 5, 24 bpp gives 120 bits and so 16 bytes; 32 bpp
    // gives 20 bytes.
    const qint64 stride = ((w * bpp + 31) / 32) * 4;
    // The whole pixel area must lie inside the data; the product is computed in 64 bits so large
    // sizes do not wrap.
    if (qint64(offset) + stride * h > bmp.size())
        return refuse("BMP data cut short");
    RawImage img;
    img.width = int(w);
    img.height = int(h);
    img.rgb.resize(qsizetype(w * h * 3));
    auto* d = reinterpret_cast<uchar*>(img.rgb.data());
    const int step = bpp / 8;
    for (qint64 y = 0; y < h; ++y) {
        const uchar* s = p + offset + (topDown ? y : h - 1 - y) * stride;
        for (qint64 x = 0; x < w; ++x, s += step, d += 3) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    }
    *image = img;
    return true;
}

bool PhotoForStorage(const QString& fileName, const RawImage& image, QByteArray* stored, QString* error)
{
    *stored = QByteArray();
    if (image.isNull())
        return true;
    switch (PictureKind(fileName)) {
    case 1:
        *stored = EncodeBmp(image);
        return true;
    case 2:
        return EncodeJpeg(image, stored, 90, error);
    default:
        return true;
    }
}

RawImage PhotoFromStorage(const QString& fileName, const QByteArray& stored)
{
    RawImage img;
    if (stored.isEmpty())
        return img;
    switch (PictureKind(fileName)) {
    case 1:
        // Decode errors are dropped: img stays null because both decoders assign the image only on
        // success.
        DecodeBmp(stored, &img);
        break;
    case 2:
        DecodeJpeg(stored, &img);
        break;
    default:
        break;
    }
    return img;
}
