#include "PinyinInitials.h"

namespace {

// kPinyinEnd, kBlockOf, kLetters: generated at build time from the Unihan readings.
#include "PinyinTable.inc"

// A letter or digit as its lower-case ASCII form (full-width forms included); 0 for anything else.
char16_t asciiAlnum(char32_t c)
{
    if (c >= 0xFF10 && c <= 0xFF5A) // full-width digits and letters sit 0xFEE0 above ASCII
        c -= 0xFEE0;
    if (c >= 'A' && c <= 'Z')
        return char16_t(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return char16_t(c);
    return 0;
}

char16_t readingLetter(char32_t c)
{
    if (c >= kPinyinEnd)
        return 0;
    return char16_t(static_cast<unsigned char>(kLetters[kBlockOf[c >> 8]][c & 0xFF]));
}

// Calls f with each code point of text (a lone surrogate as itself).
template <class F>
void forEachCodePoint(QStringView text, F f)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            f(QChar::surrogateToUcs4(c, text.at(i + 1)));
            ++i;
        } else {
            f(char32_t(c.unicode()));
        }
    }
}

} // namespace

namespace PinyinInitials {

QString of(QStringView text)
{
    QString out;
    out.reserve(text.size());
    forEachCodePoint(text, [&out](char32_t c) {
        char16_t letter = asciiAlnum(c);
        if (!letter)
            letter = readingLetter(c);
        if (letter)
            out.append(QChar(letter));
    });
    return out;
}

QString searchKey(QStringView typed)
{
    QString key;
    bool plain = true;
    forEachCodePoint(typed.trimmed(), [&](char32_t c) {
        const char16_t letter = asciiAlnum(c);
        if (letter)
            key.append(QChar(letter));
        else
            plain = false;
    });
    return plain ? key : QString();
}

} // namespace PinyinInitials
