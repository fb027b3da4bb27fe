#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Pinyin initials (拼音首字母) of names, so that "bjb" finds 笔记本 and "a4z" finds A4纸.
namespace PinyinInitials {

// The initials of a text, lower case: a Han character gives the first letter of its (first)
// Mandarin reading, an ASCII or full-width letter or digit stands for itself, everything else
// (punctuation, blanks, characters without a reading) is skipped. Never longer than the text.
QString of(QStringView text);

// At most this many initials strings are kept of one text (variants).
inline constexpr int MaxVariants = 16;
// Every distinct initials string of a text when each character that is read in several ways (长
// cháng/zhǎng, 重 zhòng/chóng, 厦 shà/xià) may be read any of its ways: of(text) first, then the
// others. A text with more than MaxVariants of them gives the MaxVariants formed by varying its
// first such characters, the rest read their first way. Empty when of(text) is.
QStringList variants(QStringView text);

// What a person typed, as a key to compare with stored initials by prefix: trimmed, lower case,
// full-width letters and digits as their ASCII forms. Empty when the text holds anything but
// letters and digits (a Han character, a blank, a sign): such a text is no initials.
QString searchKey(QStringView typed);

} // namespace PinyinInitials
