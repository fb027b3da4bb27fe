/*
 * Lets the user edit a report template on a paper-like canvas. The scene stacks one band item per
 * template band, each under a caption strip, with object items as its children. Every item finds
 * its data through band and object indexes into the template. Dragging, handle resizing and arrow
 * keys change only the items; a left-button release or a key then writes snapped millimetre values
 * back and emits layoutEdited. Moving objects between bands renumbers indexes, so the scene marks
 * its items stale and rebuilds from a zero timer after the event. m_rebuilding holds back
 * currentChanged while selection is changed from code.
 */
#include "ReportDesignScene.h"

#include "ReportPainter.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QStyleOptionGraphicsItem>
#include <QTimer>
#include <algorithm>

namespace {

// Side in pixels of each resize handle square; the object's bounding rect grows by this much so
// handles on its edges repaint.
constexpr double HandlePx = 6;
// Pixels left between one band's area and the next band's caption; bandAt counts this gap as part
// of the band above.
constexpr double BandGapPx = 3;
const QColor CaptionColor(0xDD, 0xE4, 0xEE);
const QColor CurrentCaptionColor(0xA9, 0xC4, 0xE8);
const QColor SelectionColor(0x1E, 0x5A, 0xC8);

// What an object shows in the designer: field references without their data set name, so a cell
// shows "[F_GoodName]" rather than the start of "[QryDetail."F_GoodName"]".
QString designerText(const QString& text)
{
    // Captures the quoted field name, so [QryDetail."F_GoodName"] becomes [F_GoodName]. Inside
    // [SUM([QryDetail."F_TotalPrice"])] only the inner reference matches, giving
    // [SUM([F_TotalPrice])].
    static const QRegularExpression field(QStringLiteral("\\[[A-Za-z_][A-Za-z0-9_]*\\.\"([^\"\\]]+)\"\\]"));
    QString t = text;
    return t.replace(field, QStringLiteral("[\\1]"));
}

QString bandCaption(const ReportTemplate& t, const ReportBand& b)
{
    QString c = bandTypeCaption(b.type);
    switch (b.type) {
    case BandType::MasterData:
    case BandType::DetailData: {
        const int ds = b.effectiveDataSet();
        c += QStringLiteral("：数据集%1 %2").arg(ds).arg(t.dataSetName[ds]);
        if (b.type == BandType::DetailData && !b.masterField.isEmpty())
            c += QStringLiteral("（%1 = %2）").arg(b.detailField, b.masterField);
        break;
    }
    case BandType::GroupHeader:
        c += QStringLiteral("：%1").arg(b.condition);
        break;
    default:
        break;
    }
    if (b.repeatOnNewPage)
        c += QStringLiteral("  [每页重复]");
    return c;
}

} // namespace

// ---------------------------------------------------------------------------------------------

DesignScene::DesignScene(ReportTemplate* layout, double pixelsPerMm, QObject* parent)
    : QGraphicsScene(parent), m_layout(layout), m_k(pixelsPerMm)
{
    setBackgroundBrush(QColor(0x80, 0x80, 0x80));
    connect(this, &QGraphicsScene::selectionChanged, this, [this] {
        // Selection changes caused by clear() in rebuild or by select() come while m_rebuilding is
        // set, so listeners get one notice per user-visible change.
        if (!m_rebuilding) Q_EMIT currentChanged();
    });
    rebuild();
}

void DesignScene::rebuild()
{
    // Deletes every item and recreates them from the template. This must follow any adding,
    // removing or reordering of bands or objects, because items hold list positions.
    m_rebuilding = true;
    clear();
    m_bands.clear();
    m_stale = false;
    const ReportPageSetup& page = m_layout->page;
    const double pageWidth = page.pageSize().width() * m_k;
    // At least 10 mm wide, so margins wider than the paper still leave a band that can be seen and
    // clicked.
    const double width = std::max(10.0, page.printableWidth()) * m_k;
    double y = page.marginTop * m_k;
    for (int i = 0; i < m_layout->bands.size(); ++i) {
        const ReportBand& b = m_layout->bands.at(i);
        // The caption strip sits above the band's own area, so y moves past it before the band is
        // placed.
        y += DesignBandItem::CaptionMm * m_k;
        auto* item = new DesignBandItem(this, i, width, b.height * m_k);
        addItem(item);
        item->setPos(page.marginLeft * m_k, y);
        m_bands << item;
        for (int j = 0; j < b.objects.size(); ++j)
            new DesignObjectItem(this, DesignRef{i, j}, item);
        y += b.height * m_k + BandGapPx;
    }
    // The paper grows with the bands plus the bottom margin, but is never shorter than 40 mm.
    const double height = std::max(y + page.marginBottom * m_k, 40 * m_k);
    QGraphicsRectItem* paper = addRect(0, 0, pageWidth, height, QPen(Qt::black, 0), QBrush(Qt::white));
    // Below the margin lines (-9), band items (0) and object items (1), so the paper never covers
    // them.
    paper->setZValue(-10);
    // The margins, as thin lines on the paper.
    const QPen marginPen(QColor(0xC0, 0xC0, 0xC0), 0, Qt::DashLine);
    addLine(page.marginLeft * m_k, 0, page.marginLeft * m_k, height, marginPen)->setZValue(-9);
    addLine(pageWidth - page.marginRight * m_k, 0, pageWidth - page.marginRight * m_k, height, marginPen)->setZValue(-9);
    setSceneRect(-20, -20, pageWidth + 40, height + 40);
    // Keeps the current band a valid index after bands were removed; -1 when the template has
    // none.
    if (m_currentBand >= m_layout->bands.size())
        m_currentBand = m_layout->bands.isEmpty() ? -1 : 0;
    m_rebuilding = false;
}

void DesignScene::refreshObject(const DesignRef& ref)
{
    // Only repositions an existing item; structural changes need rebuild instead.
    if (DesignObjectItem* item = objectItem(ref))
        item->syncFromModel();
}

DesignBandItem* DesignScene::bandItem(int band) const
{
    return band >= 0 && band < m_bands.size() ? m_bands.at(band) : nullptr;
}

DesignObjectItem* DesignScene::objectItem(const DesignRef& ref) const
{
    DesignBandItem* b = bandItem(ref.band);
    // A ref with object -1 stands for the band itself and has no object item.
    if (!b || ref.object < 0)
        return nullptr;
    for (QGraphicsItem* child : b->childItems())
        if (auto* o = dynamic_cast<DesignObjectItem*>(child); o && o->ref() == ref)
            return o;
    return nullptr;
}

QList<DesignRef> DesignScene::selectedObjects() const
{
    QList<DesignRef> out;
    for (QGraphicsItem* i : selectedItems())
        if (auto* o = dynamic_cast<DesignObjectItem*>(i))
            out << o->ref();
    // Sorted by band, then object, so callers get template order whatever order the user selected
    // in.
    std::sort(out.begin(), out.end(),
              [](const DesignRef& a, const DesignRef& b) { return a.band != b.band ? a.band < b.band : a.object < b.object; });
    return out;
}

// With nothing selected the current band comes back with object -1.
DesignRef DesignScene::current() const
{
    const QList<DesignRef> sel = selectedObjects();
    if (!sel.isEmpty()) {
        // The item the mouse took last, when it is one of them.
        if (auto* o = dynamic_cast<DesignObjectItem*>(mouseGrabberItem()); o && o->isSelected())
            return o->ref();
        if (auto* o = dynamic_cast<DesignObjectItem*>(focusItem()); o && o->isSelected())
            return o->ref();
        return sel.first();
    }
    return DesignRef{m_currentBand, -1};
}

void DesignScene::select(const DesignRef& ref)
{
    // Clearing the selection would emit currentChanged for a brief empty selection; the flag
    // suppresses it.
    m_rebuilding = true;
    clearSelection();
    m_rebuilding = false;
    if (ref.band >= 0)
        m_currentBand = ref.band;
    if (DesignObjectItem* item = objectItem(ref)) {
        // Selecting an item reports through selectionChanged; only the band-only branch has to
        // emit by itself.
        item->setSelected(true);
        item->setFocus();
    } else {
        for (DesignBandItem* b : std::as_const(m_bands))
            b->update();
        Q_EMIT currentChanged();
    }
}

// Only the vertical position counts: each band claims its caption, its area and the gap below it.
// The first band in the list that contains y wins. -1 means above the first caption or below the
// last gap.
int DesignScene::bandAt(const QPointF& scenePos) const
{
    for (DesignBandItem* b : m_bands) {
        const QRectF area = b->mapRectToScene(QRectF(0, -DesignBandItem::CaptionMm * m_k, b->boundingRect().width(),
                                                     DesignBandItem::CaptionMm * m_k + b->heightPx()));
        if (scenePos.y() >= area.top() && scenePos.y() < area.bottom() + BandGapPx)
            return b->index();
    }
    return -1;
}

void DesignScene::setCurrentBand(int band)
{
    // Skips only when the band is already current and no object is selected; otherwise it repaints
    // every caption and reports the change.
    if (band == m_currentBand && selectedItems().isEmpty())
        return;
    m_currentBand = band;
    for (DesignBandItem* b : std::as_const(m_bands))
        b->update();
    Q_EMIT currentChanged();
}

// Takes the pixel rects of the selected object items into the template as snapped millimetres. An
// object whose centre lies over another band moves to that band. It keeps its place on the paper
// and is appended to that band's list. Other objects stay in their band, with y clamped when the
// centre is outside every band.
void DesignScene::commitObjectGeometry()
{
    struct Move
    {
        DesignRef from;
        int toBand;
        double x, y, w, h;
    };
    QList<Move> moves;
    bool changed = false;
    for (QGraphicsItem* i : selectedItems()) {
        auto* item = dynamic_cast<DesignObjectItem*>(i);
        if (!item)
            continue;
        const DesignRef ref = item->ref();
        ReportObject& o = m_layout->bands[ref.band].objects[ref.object];
        const QRectF r = item->objectRect();
        double x = snap(r.x() / m_k), y = snap(r.y() / m_k);
        const double w = snap(r.width() / m_k), h = snap(r.height() / m_k);
        // Dropped on another band: it moves there, keeping its place on the paper.
        const int to = bandAt(item->parentItem()->mapToScene(r.center()));
        if (to >= 0 && to != ref.band) {
            const QPointF topLeft = item->parentItem()->mapToScene(r.topLeft());
            const QPointF inTarget = m_bands.at(to)->mapFromScene(topLeft);
            moves.append({ref, to, snap(inTarget.x() / m_k), snap(inTarget.y() / m_k), w, h});
            continue;
        }
        if (to < 0) { // dropped beside every band: stays in its own, inside it
            const double bandHeight = m_layout->bands.at(ref.band).height;
            // E.g. band 8 mm, object 6 mm high: y 5 becomes 2, y -3 becomes 0; an object taller
            // than its band goes to 0. x is not clamped.
            y = std::clamp(y, 0.0, std::max(0.0, bandHeight - h));
        }
        if (o.x != x || o.y != y || o.width != w || o.height != h) {
            o.x = x;
            o.y = y;
            o.width = w;
            o.height = h;
            changed = true;
        }
        // Puts the item back on the stored values, undoing any clamping difference between item
        // and template.
        item->syncFromModel();
    }
    if (!moves.isEmpty()) {
        // Highest band and object index first, so each takeAt leaves the positions of the removals
        // still to come in that band unchanged.
        std::sort(moves.begin(), moves.end(), [](const Move& a, const Move& b) {
            return a.from.band != b.from.band ? a.from.band > b.from.band : a.from.object > b.from.object;
        });
        QList<ReportObject> taken;
        for (const Move& m : moves)
            taken.prepend(m_layout->bands[m.from.band].objects.takeAt(m.from.object));
        QList<DesignRef> placed;
        for (int i = int(moves.size()) - 1, k = 0; i >= 0; --i, ++k) {
            const Move& m = moves.at(i);
            ReportObject o = taken.at(k);
            o.x = m.x;
            // Clamped into the target band the same way as objects that stay.
            o.y = std::clamp(m.y, 0.0, std::max(0.0, m_layout->bands.at(m.toBand).height - m.h));
            o.width = m.w;
            o.height = m.h;
            m_layout->bands[m.toBand].objects << o;
            // The ref is computed after the append, so it is the object's new last position in the
            // target band.
            placed << DesignRef{m.toBand, int(m_layout->bands.at(m.toBand).objects.size()) - 1};
        }
        // Items are replaced outside the mouse event that is still on its way; until then they
        // stand for indexes that moved.
        m_stale = true;
        // Deferred: rebuild deletes the items the current mouse or key event is still being
        // delivered to. placed is captured by value for the later call.
        QTimer::singleShot(0, this, [this, placed] {
            rebuild();
            // Reselecting would emit currentChanged once per item; the flag holds these back so
            // one signal follows.
            m_rebuilding = true;
            for (const DesignRef& r : placed)
                if (DesignObjectItem* item = objectItem(r))
                    item->setSelected(true);
            m_rebuilding = false;
            if (!placed.isEmpty())
                m_currentBand = placed.first().band;
            Q_EMIT currentChanged();
        });
        changed = true;
    }
    if (changed)
        Q_EMIT layoutEdited();
}

void DesignScene::commitBandHeight(int band, double heightMm)
{
    if (band < 0 || band >= m_layout->bands.size())
        return;
    // Snapped, and never below 1 mm; an unchanged height writes nothing and emits nothing.
    const double h = std::max(1.0, snap(heightMm));
    if (m_layout->bands.at(band).height == h)
        return;
    m_layout->bands[band].height = h;
    m_currentBand = band;
    // Deferred because this runs from the band item's own mouse release, and rebuild deletes that
    // item.
    QTimer::singleShot(0, this, [this] {
        rebuild();
        Q_EMIT currentChanged();
    });
    Q_EMIT layoutEdited();
}

void DesignScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // The base call runs first so items finish their drag or handle resize before their geometry
    // is read; right-button releases commit nothing.
    QGraphicsScene::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        commitObjectGeometry();
}

void DesignScene::keyPressEvent(QKeyEvent* event)
{
    const QList<QGraphicsItem*> selected = selectedItems();
    double dx = 0, dy = 0;
    // Half a millimetre per press, five with Shift, converted to pixels; itemChange then snaps the
    // new position.
    const double step = (event->modifiers() & Qt::ShiftModifier ? 5 : 0.5) * m_k;
    switch (event->key()) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    case Qt::Key_Down: dy = step; break;
    default:
        QGraphicsScene::keyPressEvent(event);
        return;
    }
    // With nothing selected the arrow keys go on to the base scene, which passes them to the focus
    // item.
    if (selected.isEmpty()) {
        QGraphicsScene::keyPressEvent(event);
        return;
    }
    for (QGraphicsItem* i : selected)
        i->moveBy(dx, dy);
    commitObjectGeometry();
    event->accept();
}

// ---------------------------------------------------------------------------------------------

DesignBandItem::DesignBandItem(DesignScene* scene, int index, double widthPx, double heightPx)
    : m_scene(scene), m_index(index), m_width(widthPx), m_height(heightPx)
{
    // Hover events drive the resize cursor near the bottom edge.
    setAcceptHoverEvents(true);
    setZValue(0);
}

QRectF DesignBandItem::boundingRect() const
{
    const double caption = CaptionMm * m_scene->pixelsPerMm();
    // Covers the caption above the origin, plus one pixel below so the dotted bottom border
    // repaints fully.
    return QRectF(0, -caption, m_width, caption + m_height + 1);
}

void DesignBandItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    const ReportTemplate& t = *m_scene->layout();
    if (m_index >= t.bands.size())
        return;
    const ReportBand& b = t.bands.at(m_index);
    const double caption = CaptionMm * m_scene->pixelsPerMm();
    const QRectF captionRect(0, -caption, m_width, caption);
    // The caption is highlighted only when the band itself is current, not when one of its objects
    // is selected.
    const bool current = m_scene->current() == DesignRef{m_index, -1};
    p->fillRect(captionRect, current ? CurrentCaptionColor : CaptionColor);
    QFont f;
    f.setFamilies(ReportFontFamilies(QStringLiteral("宋体")));
    f.setPointSizeF(8);
    p->setFont(f);
    p->setPen(QColor(0x30, 0x30, 0x30));
    p->drawText(captionRect.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, bandCaption(t, b));
    const QRectF area(0, 0, m_width, m_height);
    p->setPen(QPen(QColor(0x90, 0x90, 0x90), 0, Qt::DotLine));
    p->setBrush(Qt::NoBrush);
    p->drawRect(area);
}

bool DesignBandItem::nearBottomEdge(const QPointF& p) const
{
    // Within 3 px of the bottom border; y >= 0 keeps the caption strip from counting.
    return p.y() >= 0 && std::abs(p.y() - m_height) <= 3;
}

void DesignBandItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    if (nearBottomEdge(event->pos()))
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
}

void DesignBandItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && nearBottomEdge(event->pos())) {
        // Accepting makes this item the mouse grabber, so it gets the move and release events that
        // follow.
        m_resizing = true;
        m_scene->setCurrentBand(m_index);
        event->accept();
        return;
    }
    m_scene->setCurrentBand(m_index);
    event->ignore(); // the view may start a selection rectangle here
}

void DesignBandItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_resizing)
        return;
    const double k = m_scene->pixelsPerMm();
    prepareGeometryChange();
    // The height follows the pointer in snapped millimetres, at least 1 mm; the template changes
    // only on release.
    m_height = std::max(1.0, DesignScene::snap(event->pos().y() / k)) * k;
    update();
}

void DesignBandItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_resizing)
        return;
    m_resizing = false;
    event->accept();
    m_scene->commitBandHeight(m_index, m_height / m_scene->pixelsPerMm());
}

// ---------------------------------------------------------------------------------------------

DesignObjectItem::DesignObjectItem(DesignScene* scene, const DesignRef& ref, DesignBandItem* band)
    : QGraphicsItem(band), m_scene(scene), m_ref(ref)
{
    // As a child of the band item, positions are band-relative. ItemSendsGeometryChanges lets
    // itemChange receive ItemPositionChange for snapping.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
    setZValue(1);
    syncFromModel();
}

const ReportObject& DesignObjectItem::object() const
{
    // Valid only while indexes match the template; after a move between bands this holds again
    // only once rebuild has run.
    return m_scene->layout()->bands.at(m_ref.band).objects.at(m_ref.object);
}

void DesignObjectItem::syncFromModel()
{
    const ReportObject& o = object();
    const double k = m_scene->pixelsPerMm();
    prepareGeometryChange();
    // Negative widths or heights are drawn as zero.
    m_size = QSizeF(std::max(0.0, o.width) * k, std::max(0.0, o.height) * k);
    setPos(o.x * k, o.y * k);
    update();
}

QRectF DesignObjectItem::boundingRect() const
{
    // Handles centred on the edges reach HandlePx/2 outside; the margin is wider still, to include
    // their outlines.
    return QRectF(QPointF(0, 0), m_size).adjusted(-HandlePx, -HandlePx, HandlePx, HandlePx);
}

QRectF DesignObjectItem::handleRect(int handle) const
{
    const double w = m_size.width(), h = m_size.height();
    // Handles 1 to 8 run clockwise from the top-left corner: 2 top middle, 4 right middle, 6
    // bottom middle, 8 left middle. Any other number gives an empty rect.
    static const double xs[] = {0, 0.5, 1, 1, 1, 0.5, 0, 0};
    static const double ys[] = {0, 0, 0, 0.5, 1, 1, 1, 0.5};
    if (handle < 1 || handle > 8)
        return QRectF();
    const QPointF c(xs[handle - 1] * w, ys[handle - 1] * h);
    return QRectF(c.x() - HandlePx / 2, c.y() - HandlePx / 2, HandlePx, HandlePx);
}

int DesignObjectItem::handleAt(const QPointF& p) const
{
    // Only selected items show handles; 0 means no handle, so a press drags the item instead.
    if (!isSelected())
        return 0;
    for (int h = 1; h <= 8; ++h)
        if (handleRect(h).adjusted(-1, -1, 1, 1).contains(p))
            return h;
    return 0;
}

void DesignObjectItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    // Until the deferred rebuild the ref may point at a moved or missing object, so nothing is
    // drawn.
    if (m_scene->itemsStale())
        return;
    const ReportObject& o = object();
    const QRectF r(QPointF(0, 0), m_size);
    p->setRenderHint(QPainter::Antialiasing, true);
    PaintReportObject(*p, o, r, designerText(o.text), m_scene->pixelsPerMm());
    if (o.kind == ObjectKind::Text) {
        // A fully framed empty text counts as a table cell and stays blank; any other empty text
        // shows its name in grey italics.
        if (o.text.isEmpty() && o.frame != FrameAll) {
            // A text the window fills in at printing time (not an empty table cell): show its name.
            QFont f = ReportFont(o);
            f.setItalic(true);
            p->setFont(f);
            p->setPen(QColor(0x80, 0x80, 0x80));
            p->drawText(r, int(o.alignment), QStringLiteral("‹%1›").arg(o.name));
        }
        // An unframed text gets a dotted outline so its extent can be seen and grabbed.
        if (o.frame == FrameNone) {
            p->setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 0, Qt::DotLine));
            p->setBrush(Qt::NoBrush);
            p->drawRect(r);
        }
    }
    if (isSelected()) {
        p->setPen(QPen(SelectionColor, 0, Qt::DashLine));
        p->setBrush(Qt::NoBrush);
        p->drawRect(r);
        p->setPen(QPen(SelectionColor, 0));
        p->setBrush(Qt::white);
        for (int h = 1; h <= 8; ++h)
            p->drawRect(handleRect(h));
    }
}

QVariant DesignObjectItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemPositionChange) {
        const double k = m_scene->pixelsPerMm();
        const QPointF p = value.toPointF();
        // Every position change is snapped in millimetres and given back in pixels: drags by the
        // base class, moveBy from the arrow keys and setPos during handle resizing.
        return QPointF(DesignScene::snap(p.x() / k) * k, DesignScene::snap(p.y() / k) * k);
    }
    return QGraphicsItem::itemChange(change, value);
}

void DesignObjectItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    switch (handleAt(event->pos())) {
    // Corners 1/5 and 3/7 share diagonal cursors; middles 2/6 resize vertically, 4/8 horizontally;
    // elsewhere the item moves.
    case 1: case 5: setCursor(Qt::SizeFDiagCursor); break;
    case 3: case 7: setCursor(Qt::SizeBDiagCursor); break;
    case 2: case 6: setCursor(Qt::SizeVerCursor); break;
    case 4: case 8: setCursor(Qt::SizeHorCursor); break;
    default: setCursor(Qt::SizeAllCursor); break;
    }
}

void DesignObjectItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_scene->itemsStale()) {
        event->ignore();
        return;
    }
    // Only the left button can take a handle.
    m_handle = event->button() == Qt::LeftButton ? handleAt(event->pos()) : 0;
    if (m_handle) {
        m_startRect = objectRect();
        // Stored in band coordinates, because the item itself moves while being resized.
        m_pressPos = mapToParent(event->pos());
        event->accept();
        return;
    }
    QGraphicsItem::mousePressEvent(event);
}

void DesignObjectItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_handle) {
        QGraphicsItem::mouseMoveEvent(event);
        return;
    }
    const double k = m_scene->pixelsPerMm();
    const QPointF d = mapToParent(event->pos()) - m_pressPos;
    double left = m_startRect.left(), top = m_startRect.top(), right = m_startRect.right(), bottom = m_startRect.bottom();
    // The handle decides which edges follow the pointer, e.g. handle 5 moves right and bottom,
    // handle 8 only left.
    if (m_handle == 1 || m_handle == 7 || m_handle == 8) left += d.x();
    if (m_handle == 3 || m_handle == 4 || m_handle == 5) right += d.x();
    if (m_handle == 1 || m_handle == 2 || m_handle == 3) top += d.y();
    if (m_handle == 5 || m_handle == 6 || m_handle == 7) bottom += d.y();
    auto snapPx = [k](double v) { return DesignScene::snap(v / k) * k; };
    left = snapPx(left);
    right = snapPx(right);
    top = snapPx(top);
    bottom = snapPx(bottom);
    // Text and frames keep at least a millimetre; a line may be flat.
    const double min = object().kind == ObjectKind::Line ? 0 : k;
    // The edge opposite the dragged one stays fixed. E.g. dragging handle 8 past the right edge
    // leaves left at right - 1 mm for text and rects.
    if (right - left < min) {
        if (m_handle == 1 || m_handle == 7 || m_handle == 8) left = right - min;
        else right = left + min;
    }
    if (bottom - top < min) {
        if (m_handle == 1 || m_handle == 2 || m_handle == 3) top = bottom - min;
        else bottom = top + min;
    }
    prepareGeometryChange();
    m_size = QSizeF(right - left, bottom - top);
    setPos(left, top);
    update();
}

void DesignObjectItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_handle) {
        m_handle = 0;
        event->accept();
        // Without the base call the item does not move; the scene's release handler runs after
        // this one.
        return; // the scene takes the new size into the template
    }
    QGraphicsItem::mouseReleaseEvent(event);
}
