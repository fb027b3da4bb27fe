/*
 * Draws every action icon in code instead of loading image files: a static table maps each action
 * or menu name to a glyph and the tile colour of its menu group, and unknown names get the Info
 * glyph on grey. drawTile paints a gradient rounded square on a 32-unit grid scaled to the target
 * size, then drawGlyph draws the white glyph on it with small helpers for pages, arrows and
 * people. ActionIcon bundles four sizes into one QIcon; ListStateIcon separately paints a 16-pixel
 * marker for enabled or disabled list entries.
 */
#include "ActionIcons.h"

#include "DocumentKinds.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

enum class Glyph {
    Building, Key, People, Disk, Trash, ImportBox, Database, Gear, Eraser,
    Person, Box, List, Tree,
    Order, DocOut, DocBack, Coin, Receipt, Search,
    Bars, Line, Calculator, Notepad, Help, Info, Desktop, Login, Exit,
};

// Values outside the five listed enumerators fall through the switch to Info.
Glyph glyphOf(KindIcon icon)
{
    switch (icon) {
    case KindIcon::Order: return Glyph::Order;
    case KindIcon::DocOut: return Glyph::DocOut;
    case KindIcon::DocBack: return Glyph::DocBack;
    case KindIcon::Coin: return Glyph::Coin;
    case KindIcon::Receipt: return Glyph::Receipt;
    }
    return Glyph::Info;
}

struct IconDef
{
    Glyph glyph;
    QColor tile;
};

// The table is built once, on the first call; insert replaces an existing key, so a document kind
// whose action equals an earlier entry takes that entry over. A query glyph is added only for
// kinds that have a query.
IconDef defFor(const QString& name)
{
    static const QHash<QString, IconDef> defs = [] {
        QHash<QString, IconDef> d;
        // One tile colour per menu group: system, base data, business documents, reports, analysis
        // and the rest; login and exit share the system colour.
        const QColor sys(0x4A, 0x6F, 0xA5), base(0x3C, 0x8D, 0x6E), biz(0xC0, 0x6A, 0x2B), rep(0x7A, 0x4E, 0xA3),
            ana(0xB8, 0x3B, 0x5E), misc(0x5F, 0x6B, 0x78);
        d.insert(QStringLiteral("Action101"), {Glyph::Building, sys});
        d.insert(QStringLiteral("Action102"), {Glyph::Key, sys});
        d.insert(QStringLiteral("Action103"), {Glyph::People, sys});
        d.insert(QStringLiteral("Action104"), {Glyph::Disk, sys});
        d.insert(QStringLiteral("Action105"), {Glyph::Trash, sys});
        d.insert(QStringLiteral("Action106"), {Glyph::ImportBox, sys});
        d.insert(QStringLiteral("Action107"), {Glyph::ImportBox, sys});
        d.insert(QStringLiteral("Action108"), {Glyph::Database, sys});
        d.insert(QStringLiteral("Action109"), {Glyph::Database, sys});
        d.insert(QStringLiteral("Action110"), {Glyph::Gear, sys});
        d.insert(QStringLiteral("Action111"), {Glyph::Eraser, sys});
        d.insert(QStringLiteral("Action112"), {Glyph::Eraser, sys});
        d.insert(QStringLiteral("Action201"), {Glyph::Person, base});
        d.insert(QStringLiteral("Action202"), {Glyph::People, base});
        d.insert(QStringLiteral("Action203"), {Glyph::Box, base});
        d.insert(QStringLiteral("Action204"), {Glyph::List, base});
        d.insert(QStringLiteral("Action205"), {Glyph::Tree, base});
        for (const DocumentKind& k : documentKinds()) {
            d.insert(k.window.action, {glyphOf(k.icon), biz});
            if (!k.query.isEmpty())
                d.insert(k.query.action, {Glyph::Search, biz});
        }
        // Twelve report actions, 401 to 412 inclusive, all get the bar chart.
        for (int i = 401; i <= 412; ++i)
            d.insert(QStringLiteral("Action%1").arg(i), {Glyph::Bars, rep});
        d.insert(QStringLiteral("Action501"), {Glyph::Line, ana});
        d.insert(QStringLiteral("Action502"), {Glyph::Line, ana});
        d.insert(QStringLiteral("N24"), {Glyph::Calculator, misc});
        d.insert(QStringLiteral("N25"), {Glyph::Notepad, misc});
        d.insert(QStringLiteral("N8"), {Glyph::Help, misc});
        d.insert(QStringLiteral("N7"), {Glyph::Info, misc});
        d.insert(QStringLiteral("N41"), {Glyph::Desktop, misc});
        d.insert(QStringLiteral("N43"), {Glyph::Login, sys});
        d.insert(QStringLiteral("N5"), {Glyph::Exit, sys});
        return d;
    }();
    return defs.value(name, {Glyph::Info, QColor(0x80, 0x80, 0x80)});
}

// Everything is drawn on a 32 × 32 grid and scaled.
void page(QPainter& p, const QRectF& r)
{
    // A page with its top-right corner cut 5 units, ruled every 4 units from 7 below the top while
    // above bottom minus 3; for QRectF(8, 6, 14, 18) the bottom is 24, so lines fall at 13 and 17
    // and 21 is left out.
    QPainterPath path;
    const qreal f = 5;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - f, r.top());
    path.lineTo(r.right(), r.top() + f);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.drawPath(path);
    for (qreal y = r.top() + 7; y < r.bottom() - 3; y += 4)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

// The head is filled with whatever brush the caller set; it reaches 5 units back from the tip and
// 4 units to each side, and a zero-length arrow skips the head to avoid dividing by zero.
void arrow(QPainter& p, QPointF from, QPointF to)
{
    p.drawLine(from, to);
    const QPointF d = to - from;
    const qreal len = std::hypot(d.x(), d.y());
    if (len <= 0)
        return;
    const QPointF u = d / len, n(-u.y(), u.x());
    QPolygonF head{to, to - u * 5 + n * 4, to - u * 5 - n * 4};
    p.drawPolygon(head);
}

// A head of radius 4s centred 4s below top and a dome-shaped body closed at top + 19s; with s =
// 0.8 the head radius is 3.2 and the figure ends 15.2 below top.
void person(QPainter& p, qreal cx, qreal top, qreal s)
{
    p.drawEllipse(QPointF(cx, top + 4 * s), 4 * s, 4 * s);
    QPainterPath body;
    body.moveTo(cx - 8 * s, top + 19 * s);
    body.cubicTo(cx - 8 * s, top + 9 * s, cx + 8 * s, top + 9 * s, cx + 8 * s, top + 19 * s);
    body.closeSubpath();
    p.drawPath(body);
}

// Every glyph starts with a white 1.6-unit pen and no brush; a setBrush inside a case stays in
// force for the rest of that glyph, which fills the arrow heads and bars.
void drawGlyph(QPainter& p, Glyph g)
{
    const QColor ink(Qt::white);
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QBrush fill(ink);
    switch (g) {
    case Glyph::Building:
        p.drawRect(QRectF(8, 8, 11, 17));
        p.drawRect(QRectF(19, 13, 6, 12));
        for (int y = 11; y < 23; y += 4) {
            p.drawLine(QPointF(11, y), QPointF(12, y));
            p.drawLine(QPointF(15, y), QPointF(16, y));
        }
        break;
    case Glyph::Key:
        p.drawEllipse(QPointF(11, 16), 4.5, 4.5);
        p.drawLine(QPointF(15.5, 16), QPointF(25, 16));
        p.drawLine(QPointF(22, 16), QPointF(22, 20));
        p.drawLine(QPointF(25, 16), QPointF(25, 19));
        break;
    case Glyph::People:
        person(p, 12, 8, 0.8);
        person(p, 20, 10, 0.8);
        break;
    case Glyph::Person:
        person(p, 16, 7, 1.0);
        break;
    case Glyph::Disk:
        p.drawRect(QRectF(8, 8, 16, 16));
        p.drawRect(QRectF(11, 8, 10, 6));
        p.drawRect(QRectF(11, 18, 10, 6));
        break;
    case Glyph::Trash:
        p.drawLine(QPointF(8, 10), QPointF(24, 10));
        p.drawLine(QPointF(13, 10), QPointF(14, 7));
        p.drawLine(QPointF(14, 7), QPointF(18, 7));
        p.drawLine(QPointF(18, 7), QPointF(19, 10));
        p.drawRect(QRectF(10, 10, 12, 15));
        p.drawLine(QPointF(14, 13), QPointF(14, 22));
        p.drawLine(QPointF(18, 13), QPointF(18, 22));
        break;
    case Glyph::ImportBox:
        p.drawRect(QRectF(8, 16, 16, 9));
        p.setBrush(fill);
        arrow(p, QPointF(16, 5), QPointF(16, 19));
        break;
    case Glyph::Database:
        p.drawEllipse(QRectF(9, 7, 14, 5));
        p.drawLine(QPointF(9, 9.5), QPointF(9, 23));
        p.drawLine(QPointF(23, 9.5), QPointF(23, 23));
        // Angles are in sixteenths of a degree: start 180 and span 180 draw the lower half of each
        // ellipse, the front edge of a disk layer.
        p.drawArc(QRectF(9, 20.5, 14, 5), 180 * 16, 180 * 16);
        p.drawArc(QRectF(9, 14.5, 14, 5), 180 * 16, 180 * 16);
        break;
    case Glyph::Gear:
        // Eight teeth, one every 45 degrees around the centre; save and restore undo each rotation
        // before the next.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(16, 16);
            p.rotate(i * 45);
            p.drawLine(QPointF(0, -7), QPointF(0, -10));
            p.restore();
        }
        p.drawEllipse(QPointF(16, 16), 7, 7);
        p.drawEllipse(QPointF(16, 16), 2.5, 2.5);
        break;
    case Glyph::Eraser:
        page(p, QRectF(8, 6, 14, 18));
        p.drawLine(QPointF(17, 18), QPointF(25, 26));
        p.drawLine(QPointF(25, 18), QPointF(17, 26));
        break;
    case Glyph::Box:
        p.drawRect(QRectF(8, 12, 16, 13));
        p.drawLine(QPointF(8, 12), QPointF(12, 7));
        p.drawLine(QPointF(12, 7), QPointF(28, 7));
        p.drawLine(QPointF(28, 7), QPointF(24, 12));
        p.drawLine(QPointF(28, 7), QPointF(28, 20));
        p.drawLine(QPointF(28, 20), QPointF(24, 25));
        break;
    case Glyph::List:
        for (int y = 10; y <= 22; y += 6) {
            p.drawRect(QRectF(8, y - 1.5, 3, 3));
            p.drawLine(QPointF(14, y), QPointF(24, y));
        }
        break;
    case Glyph::Tree:
        p.drawRect(QRectF(7, 7, 7, 5));
        p.drawRect(QRectF(18, 14, 7, 5));
        p.drawRect(QRectF(18, 22, 7, 5));
        p.drawLine(QPointF(10.5, 12), QPointF(10.5, 24.5));
        p.drawLine(QPointF(10.5, 16.5), QPointF(18, 16.5));
        p.drawLine(QPointF(10.5, 24.5), QPointF(18, 24.5));
        break;
    case Glyph::Order:
        page(p, QRectF(8, 6, 14, 20));
        p.drawLine(QPointF(19, 25), QPointF(26, 14));
        break;
    case Glyph::DocOut:
        page(p, QRectF(6, 6, 13, 20));
        p.setBrush(fill);
        arrow(p, QPointF(16, 19), QPointF(27, 19));
        break;
    case Glyph::DocBack:
        page(p, QRectF(13, 6, 13, 20));
        p.setBrush(fill);
        arrow(p, QPointF(17, 19), QPointF(5, 19));
        break;
    case Glyph::Coin:
        p.drawEllipse(QPointF(16, 16), 9, 9);
        p.drawLine(QPointF(12, 11), QPointF(16, 16));
        p.drawLine(QPointF(20, 11), QPointF(16, 16));
        p.drawLine(QPointF(16, 16), QPointF(16, 22));
        p.drawLine(QPointF(12.5, 17), QPointF(19.5, 17));
        p.drawLine(QPointF(12.5, 20), QPointF(19.5, 20));
        break;
    case Glyph::Receipt:
        page(p, QRectF(6, 6, 13, 19));
        // The same colour as the business tile, so the circle reads as cut out of the tile.
        p.setBrush(QColor(0xC0, 0x6A, 0x2B));
        p.drawEllipse(QPointF(21, 20), 6, 6);
        p.drawLine(QPointF(21, 17), QPointF(21, 23));
        break;
    case Glyph::Search:
        page(p, QRectF(7, 6, 13, 18));
        p.setBrush(QColor(0xC0, 0x6A, 0x2B));
        p.drawEllipse(QPointF(20, 19), 4.5, 4.5);
        p.drawLine(QPointF(23.5, 22.5), QPointF(27, 26));
        break;
    case Glyph::Bars:
        p.setBrush(fill);
        p.drawRect(QRectF(8, 17, 4, 8));
        p.drawRect(QRectF(14, 11, 4, 14));
        p.drawRect(QRectF(20, 7, 4, 18));
        p.drawLine(QPointF(6, 25.5), QPointF(26, 25.5));
        break;
    case Glyph::Line:
        p.drawLine(QPointF(6, 6), QPointF(6, 26));
        p.drawLine(QPointF(6, 26), QPointF(27, 26));
        p.drawPolyline(QPolygonF{{8, 21}, {13, 15}, {18, 18}, {25, 8}});
        break;
    case Glyph::Calculator:
        p.drawRect(QRectF(9, 6, 14, 20));
        p.drawRect(QRectF(11, 8, 10, 5));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawPoint(QPointF(12.5 + c * 3.5, 16.5 + r * 3.3));
        break;
    case Glyph::Notepad:
        page(p, QRectF(8, 6, 16, 20));
        break;
    case Glyph::Help: {
        // The font size is in grid units, so the painter's scale shrinks or enlarges the text with
        // the tile.
        QFont f;
        f.setPixelSize(20);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case Glyph::Info: {
        QFont f;
        f.setPixelSize(20);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("i"));
        break;
    }
    case Glyph::Desktop:
        p.drawRect(QRectF(6, 8, 20, 13));
        p.drawLine(QPointF(16, 21), QPointF(16, 25));
        p.drawLine(QPointF(11, 25), QPointF(21, 25));
        break;
    case Glyph::Login:
        person(p, 13, 8, 0.8);
        p.setBrush(fill);
        arrow(p, QPointF(19, 22), QPointF(27, 22));
        break;
    case Glyph::Exit:
        p.drawRect(QRectF(8, 7, 10, 18));
        p.setBrush(fill);
        arrow(p, QPointF(14, 16), QPointF(27, 16));
        break;
    }
}

QPixmap drawTile(const IconDef& d, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 32-unit grid onto the pixmap: for size 16 the factor is 0.5 and the tile spans 0.5
    // to 15.5 pixels.
    p.scale(size / 32.0, size / 32.0);
    QLinearGradient g(0, 0, 0, 32);
    // The gradient runs from the tile colour 25 percent lighter at the top to the plain colour at
    // the bottom.
    g.setColorAt(0, d.tile.lighter(125));
    g.setColorAt(1, d.tile);
    // The tile has no outline; drawGlyph sets its own pen afterwards.
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    drawGlyph(p, d.glyph);
    return pm;
}

} // namespace

QIcon ActionIcon(const QString& name)
{
    // Drawn anew each time (a few dozen at start-up): no pixmap outlives the application object.
    const IconDef d = defFor(name);
    QIcon icon;
    // The icon engine picks the nearest of these sizes for each place the icon appears.
    for (int s : {16, 24, 32, 48})
        icon.addPixmap(drawTile(d, s));
    return icon;
}

// Drawn directly in pixels without the 32-unit grid: a head and a half-disc of shoulders, green
// like the base-data tile when enabled, grey with a red diagonal stroke when disabled.
QIcon ListStateIcon(bool disabled)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(disabled ? QColor(0x9A, 0x9A, 0x9A) : QColor(0x3C, 0x8D, 0x6E));
    p.drawEllipse(QPointF(8, 5), 3, 3);
    p.drawPie(QRectF(2.5, 8.5, 11, 11), 0, 180 * 16);
    if (disabled) {
        p.setPen(QPen(QColor(0xD0, 0x20, 0x20), 2));
        p.drawLine(QPointF(3, 3), QPointF(13, 13));
    }
    return QIcon(pm);
}
