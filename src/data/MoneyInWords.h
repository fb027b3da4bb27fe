#pragma once

#include "Money.h"

#include <QString>

// An amount in Chinese capital numerals for printed documents. Every digit keeps its numeral and its
// unit, zeros included ("壹佰零拾零元整"); whole amounts end in "整" instead of "零角零分".
// A negative amount is written with "负" in front.
QString MoneyInWords(Money amount);

// 1 bitmap, 2 JPEG, 3 GIF, 0 anything else, by the file name's extension.
int PictureKind(const QString& fileName);
