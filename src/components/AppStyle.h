#pragma once

class QApplication;

// Chinese user interface: the CJK font (Simplified Chinese glyph forms), the Chinese locale with
// dates as "yyyy-MM-dd" inside the program only, and Qt's own Chinese texts for standard dialogs.
void ApplyAppStyle(QApplication& app);

// Every date box of the program shows "yyyy-MM-dd" (with " hh:mm:ss" where it also shows a time),
// whatever the workstation's own date settings are, which the program never changes. A box whose
// window set a form of its own before it is first shown keeps that form. Installed by
// ApplyAppStyle; separate for tests.
void InstallDateFormat(QApplication& app);
