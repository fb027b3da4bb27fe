/*
 * Turns the bytes of a text file into a QString and back, and records the encoding so that writing
 * restores the same byte form. decodeText tries these in order: a UTF-16 byte-order mark, a NUL
 * check for binary data, strict UTF-8 with or without a UTF-8 mark, then strict GB18030. When none
 * fits it refuses with a message for the operator. encodeText reverses whichever TextEncoding
 * decodeText recorded. decodeStrict is the shared step that treats any decoding error as failure
 * instead of accepting replacement characters.
 */
#include "TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

bool decodeStrict(QStringDecoder& decoder, const QByteArray& data, QString* out)
{
    // A decoder that is not valid, for example a codec name this Qt build does not provide, counts
    // as a failure and never as empty text.
    if (!decoder.isValid())
        return false;
    *out = decoder.decode(data);
    // hasError is read after the whole input is decoded, so one bad byte anywhere rejects the
    // encoding.
    return !decoder.hasError();
}

} // namespace

DecodedText decodeText(const QByteArray& data, bool acceptUtf16)
{
    DecodedText r;
    // The UTF-16 marks are tested before the NUL check because UTF-16 text of ASCII characters is
    // full of zero bytes and would otherwise be refused as binary.
    const bool le = data.startsWith("\xFF\xFE");
    const bool be = data.startsWith("\xFE\xFF");
    if (le || be) {
        if (!acceptUtf16) {
            r.error = QStringLiteral("文件是 UTF-16（Unicode）编码，请另存为 UTF-8 或 GB18030 编码");
            return r;
        }
        QStringDecoder d(le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        // The two mark bytes are skipped so they do not turn up as a U+FEFF character at the start
        // of the text.
        if (!decodeStrict(d, data.mid(2), &r.text)) {
            r.error = QStringLiteral("文件不是有效的 UTF-16 文本");
            return r;
        }
        r.encoding = le ? TextEncoding::Utf16LE : TextEncoding::Utf16BE;
        r.ok = true;
        return r;
    }
    if (data.contains('\0')) {
        r.error = QStringLiteral("文件含有二进制数据，不是文本文件");
        return r;
    }
    const bool bom = data.startsWith("\xEF\xBB\xBF");
    // Stateless means no partial sequence is carried over to a later call; the whole file is
    // decoded in this one call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    if (decodeStrict(utf8, bom ? data.mid(3) : data, &r.text)) {
        r.encoding = bom ? TextEncoding::Utf8Bom : TextEncoding::Utf8;
        r.ok = true;
        return r;
    }
    // GB18030 is tried only after UTF-8 fails, so bytes that are valid in both are always read as
    // UTF-8.
    QStringDecoder gb("GB18030");
    if (decodeStrict(gb, data, &r.text)) {
        r.encoding = TextEncoding::Gb18030;
        r.ok = true;
        return r;
    }
    // A failed strict decode may have left partial text in r.text; it is cleared so that a refusal
    // carries no text.
    r.text.clear();
    r.error = QStringLiteral("文件编码无法识别（既不是 UTF-8 也不是 GB18030）");
    return r;
}

QByteArray encodeText(const QString& text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return text.toUtf8();
    case TextEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TextEncoding::Gb18030: {
        QStringEncoder e("GB18030");
        return e.encode(text);
    }
    case TextEncoding::Utf16LE: {
        QStringEncoder e(QStringEncoder::Utf16LE);
        return QByteArray("\xFF\xFE") + QByteArray(e.encode(text));
    }
    case TextEncoding::Utf16BE: {
        QStringEncoder e(QStringEncoder::Utf16BE);
        return QByteArray("\xFE\xFF") + QByteArray(e.encode(text));
    }
    }
    // Reached only for a value outside the enum's named cases.
    return text.toUtf8();
}
