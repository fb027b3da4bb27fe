#pragma once

#include <QByteArray>
#include <QString>

// Text files written by people: Config.ini, CSV data. Chinese Windows editors write GB18030 (GBK)
// or UTF-16 ("Unicode"); everything else we meet is UTF-8, with or without a byte-order mark.
enum class TextEncoding { Utf8, Utf8Bom, Gb18030, Utf16LE, Utf16BE };

struct DecodedText
{
    bool ok = false;
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
    QString error; // why the bytes are not text, for the operator
};

// Valid UTF-8 (a BOM is dropped) is UTF-8; a UTF-16 BOM means UTF-16 when acceptUtf16, otherwise a
// refusal; bytes holding NUL are refused as binary; anything else must decode as GB18030 without
// error. Never guesses: bytes that are none of these are refused rather than read with replacement
// characters.
DecodedText decodeText(const QByteArray& data, bool acceptUtf16);
// The same text back in the encoding it was read in (with its BOM where it had one).
QByteArray encodeText(const QString& text, TextEncoding encoding);
