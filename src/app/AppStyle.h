#pragma once

class QApplication;

// Chinese user interface: the CJK font (Simplified Chinese glyph forms), the Chinese locale with
// dates as "yyyy-MM-dd" inside the program only, and Qt's own Chinese texts for standard dialogs.
void ApplyAppStyle(QApplication& app);
