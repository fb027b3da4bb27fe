#pragma once

#include <QColor>
#include <QList>
#include <QSizeF>
#include <QString>
#include <Qt>

// A report template: the page, the bands from top to bottom and the objects on each band.
//
// Templates are XML files in Qr/ beside the executable (the name keeps its ".frf" suffix). All
// positions and sizes are millimetres; font sizes are points. Example:
//
//   <report version="1" title="销售出库单">
//     <page paper="A4" orientation="portrait" width="210" height="297"
//           left="10" top="10" right="10" bottom="10"/>
//     <dataset slot="1" name="QryMain"/>          the window's first data set (headers)
//     <dataset slot="2" name="QryDetail"/>        the second one (lines), where used
//     <band type="ReportTitle" height="40">
//       <text name="Memo34" x="0" y="0" width="190" height="8" font="宋体" size="16" bold="true"
//             align="center" valign="middle"/>
//       <text name="Memo2" x="0" y="10" width="60" height="6">客户：[QryMain."F_Client"]</text>
//       <line name="Line1" x="0" y="20" width="190" height="0" lineWidth="0.3" color="#000000"/>
//       <rect name="Shape1" x="0" y="22" width="190" height="15" lineWidth="0.2" fill="#f0f0f0"/>
//     </band>
//     <band type="MasterHeader" height="7" repeat="true"> … column titles … </band>
//     <band type="MasterData" height="6" dataset="2"> … one row per line … </band>
//     <band type="ReportSummary" height="12">
//       <text name="Memo40" … format="￥,0.00">[SUM([QryDetail."F_TotalPrice"])]</text>
//     </band>
//   </report>
//
// Band types, in the order they print:
//   ReportTitle    once, at the top of the first page;
//   PageHeader     at the top of every page (on the first page below the report title);
//   MasterHeader   before the first master row; with repeat="true" again at the top of each page;
//   GroupHeader    when the value of its condition changes from one master row to the next
//                  (rows must arrive sorted by it); groups nest in the order of their headers;
//   MasterData     once per row of its data set (dataset="1" unless given);
//   DetailHeader, DetailData, DetailFooter
//                  under each master row, over the rows of data set 2 (dataset="2" unless given);
//                  masterField/detailField link them (detail rows whose detailField equals the
//                  master row's masterField); without a link every detail row prints;
//   GroupFooter    closes the group of the GroupHeader with the same position (first footer closes
//                  the first, outermost, group);
//   MasterFooter   after the last master row;
//   ReportSummary  after everything else (on a new page when it does not fit);
//   PageFooter     at the bottom of every page.
//
// Object kinds: <text> (a text with expressions), <line> (from x,y to x+width,y+height) and
// <rect> (a frame, optionally filled). Text attributes: font (a family name; "宋体" and the like
// fall back to the CJK fonts of the machine), size, bold, italic, underline, color, fill,
// align (left|center|right), valign (top|middle|bottom), wrap, frame (any of
// "left top right bottom", or "all" / "none"), lineWidth (frame width in mm), frameColor and
// format (the number picture of the grids: "￥,0.00", "0.##"; a date picture such as
// "yyyy年MM月dd日" for dates). Text expressions are written in square brackets:
// [QryTable."F_client"], [SUM([QryTable."F_TotalPrice"])], [PAGE#], [TOTALPAGES], [DATE]
// (see ReportExpression.h).

enum class BandType {
    ReportTitle,
    PageHeader,
    MasterHeader,
    GroupHeader,
    MasterData,
    DetailHeader,
    DetailData,
    DetailFooter,
    GroupFooter,
    MasterFooter,
    ReportSummary,
    PageFooter,
};

QString bandTypeName(BandType type);
bool bandTypeFromName(const QString& name, BandType* type);
// The caption the designer shows for a band type.
QString bandTypeCaption(BandType type);

enum class ObjectKind { Text, Line, Rect };

// Frame sides of a text object.
enum FrameSide { FrameNone = 0, FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

struct ReportObject
{
    ObjectKind kind = ObjectKind::Text;
    QString name;
    double x = 0, y = 0, width = 30, height = 6; // mm, relative to the band's top left corner
    QString text;

    QString fontFamily = QStringLiteral("宋体");
    double fontSize = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor textColor = Qt::black;
    QColor fill; // invalid: transparent
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap = false;

    int frame = FrameNone; // FrameSide bits; a rect object always draws all four sides
    double lineWidth = 0.2; // mm: the frame of a text, the line of a line or rect
    QColor lineColor = Qt::black;

    QString format; // number or date picture; empty prints values as they are

    bool operator==(const ReportObject&) const = default;
};

struct ReportBand
{
    BandType type = BandType::MasterData;
    double height = 8; // mm
    int dataSet = 0;   // data bands: the slot they run over; 0 takes the default (1 master, 2 detail)
    QString condition; // GroupHeader: the expression whose change starts a new group
    bool repeatOnNewPage = false; // headers: printed again at the top of each new page
    QString masterField; // DetailData: link field of the master row
    QString detailField; // DetailData: link field of the detail row
    QList<ReportObject> objects;

    // The slot a data band runs over (its own, or 1 for master and 2 for detail bands).
    int effectiveDataSet() const;
    bool operator==(const ReportBand&) const = default;
};

struct ReportPageSetup
{
    QString paperName = QStringLiteral("A4"); // "A4", "A5", "B5" or "Custom"
    QSizeF paperSize{210, 297};               // mm, portrait measures
    bool landscape = false;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;

    // The page as printed: width and height after the orientation.
    QSizeF pageSize() const { return landscape ? paperSize.transposed() : paperSize; }
    double printableWidth() const { return pageSize().width() - marginLeft - marginRight; }
    double printableHeight() const { return pageSize().height() - marginTop - marginBottom; }
    bool operator==(const ReportPageSetup&) const = default;
};

// Known paper sizes in mm (portrait); false for an unknown name.
bool paperSizeFor(const QString& paperName, QSizeF* size);

class ReportTemplate
{
public:
    ReportPageSetup page;
    QString title;          // shown in the preview's caption
    QString dataSetName[3]; // [1] and [2]: the names expressions use for the two data sets
    QList<ReportBand> bands;

    ReportTemplate();

    // XML as documented above. fromXml gives false with *error on a file that is not a template.
    QString toXml() const;
    bool fromXml(const QString& xml, QString* error);
    bool load(const QString& path, QString* error);
    // Writes through a temporary file, so a failed save keeps the old template intact.
    bool save(const QString& path, QString* error) const;

    // The first band of a type, or nullptr.
    const ReportBand* band(BandType type) const;
    ReportBand* band(BandType type);
    // The object of a name anywhere in the template (names compared without regard to case).
    ReportObject* object(const QString& name);
    const ReportObject* object(const QString& name) const;
    // A name not used yet: prefix followed by the smallest free number ("Memo41").
    QString uniqueName(const QString& prefix) const;
    // Puts the bands into their printing order (stable within one type).
    void sortBands();

    bool operator==(const ReportTemplate& o) const;
};

// The template file for a name as the windows give it ("\\Qr\\frXiaoshouOutDept.frf",
// "frxiaoshououtdept.frf"): only its last path part counts, and it is looked up in `folder`
// (default: Qr/ beside the executable) without regard to letter case. Empty when there is none.
QString FindTemplateFile(const QString& name, const QString& folder = QString());
// The path a new template of that name is saved to (the file name as given, in `folder`).
QString NewTemplatePath(const QString& name, const QString& folder = QString());
// Qr/ beside the executable.
QString TemplateFolder();
