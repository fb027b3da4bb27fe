#pragma once

#include "ReportRenderer.h"

#include <QFont>
#include <QStringList>

class QPainter;

// The families a template's font name stands for, in order: the name itself, then installed fonts
// of the same kind ("宋体" → SimSun, Noto Serif CJK SC, …; "Arial" → Liberation Sans, …), always
// ending with "Noto Sans CJK SC" so Han characters take Simplified Chinese glyph forms.
QStringList ReportFontFamilies(const QString& family);
QFont ReportFont(const ReportObject& object);

// Paints one page with its top left corner at the painter's origin. Millimetres become device units
// through the device's resolution (a QPdfWriter, a QPrinter or an image alike).
void PaintReportPage(QPainter& painter, const RenderedReport& report, int page);
// Paints one object in a rectangle given in device units (the designer draws through this too).
void PaintReportObject(QPainter& painter, const ReportObject& object, const QRectF& deviceRect,
                       const QString& text, double dotsPerMm);

// Writes every page to a PDF file. False with *error when the file cannot be written.
bool ExportReportPdf(const RenderedReport& report, const QString& path, QString* error);
