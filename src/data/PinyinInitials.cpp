#include "PinyinInitials.h"

#include <algorithm>
#include <vector>

namespace {

// kPinyinEnd, kBlockOf, kLetters, kOtherLetters: generated at build time from the Unihan readings.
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

// The first letters of a character's other readings, as a bit set (bit 0 'a'); 0 for none.
unsigned otherLetters(char32_t c)
{
    const auto* end = kOtherLetters + std::size(kOtherLetters);
    const auto* it = std::lower_bound(kOtherLetters, end, c,
                                      [](const OtherLetters& o, char32_t v) { return o.codePoint < v; });
    return it != end && it->codePoint == c ? it->letters : 0u;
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

QStringList variants(QStringView text)
{
    // Each letter of the text with its alternatives: the first letter, then the other readings'.
    QString first;
    std::vector<std::pair<qsizetype, QString>> choices; // position in `first`, the other letters
    forEachCodePoint(text, [&](char32_t c) {
        char16_t letter = asciiAlnum(c);
        unsigned others = 0;
        if (!letter) {
            letter = readingLetter(c);
            if (letter)
                others = otherLetters(c);
        }
        if (!letter)
            return;
        if (others) {
            QString alternatives;
            for (int b = 0; b < 26; ++b)
                if (others & (1u << b))
                    alternatives.append(QChar(char16_t('a' + b)));
            choices.emplace_back(first.size(), alternatives);
        }
        first.append(QChar(letter));
    });
    if (first.isEmpty())
        return {};
    // Counted like an odometer whose first wheel is the first such character: the first variants
    // vary the first characters, and once MaxVariants are made the later ones keep their first
    // reading. Each wheel holds distinct letters, so every variant differs from every other.
    QStringList out{first};
    std::vector<int> wheel(choices.size(), 0); // 0: the first letter, i: the i-th alternative
    while (out.size() < MaxVariants) {
        std::size_t w = 0;
        for (; w < wheel.size(); ++w) {
            if (++wheel[w] <= choices[w].second.size())
                break;
            wheel[w] = 0;
        }
        if (w == wheel.size())
            break; // every combination made
        QString v = first;
        for (std::size_t i = 0; i < wheel.size(); ++i)
            if (wheel[i] > 0)
                v[choices[i].first] = choices[i].second.at(wheel[i] - 1);
        out.append(v);
    }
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
