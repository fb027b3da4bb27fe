#pragma once

#include "ReportTemplate.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QList>

class DesignBandItem;
class DesignObjectItem;

// Where an object or a band lives in the template: band index, object index (-1 for the band).
struct DesignRef
{
    int band = -1;
    int object = -1;
    bool isValid() const { return band >= 0; }
    bool isObject() const { return band >= 0 && object >= 0; }
    bool operator==(const DesignRef&) const = default;
};

// The designer's drawing of a template: the paper, each band as a captioned strip as wide as the
// printable area and as tall as the band, and each object at its place. Scene units are device
// pixels of the view at 100 % (mm × pixelsPerMm). Objects are moved and resized with the mouse
// (snapping to half millimetres); the template is updated when the mouse is released. An object
// dropped on another band moves into it.
class DesignScene : public QGraphicsScene
{
    Q_OBJECT
public:
    DesignScene(ReportTemplate* layout, double pixelsPerMm, QObject* parent = nullptr);

    ReportTemplate* layout() const { return m_layout; }
    // True from the moment objects moved between bands until the items are built anew: their
    // band and object indexes no longer name what they drew, so they neither paint nor edit.
    bool itemsStale() const { return m_stale; }
    double pixelsPerMm() const { return m_k; }
    static double snap(double mm) { return std::round(mm * 2) / 2; }

    // Builds every item again from the template (after bands or objects were added or removed).
    void rebuild();
    // Repaints one object after its properties changed in the template.
    void refreshObject(const DesignRef& ref);

    // The object or band being edited: the first selected object, else the band last clicked.
    DesignRef current() const;
    QList<DesignRef> selectedObjects() const;
    void select(const DesignRef& ref);
    DesignObjectItem* objectItem(const DesignRef& ref) const;
    DesignBandItem* bandItem(int band) const;
    // The band under a scene point, -1 when none.
    int bandAt(const QPointF& scenePos) const;

    // Called by the items.
    void setCurrentBand(int band);
    void commitObjectGeometry(); // selected objects' positions and sizes into the template
    void commitBandHeight(int band, double heightMm);

Q_SIGNALS:
    // The current object or band changed (selection, click on a band).
    void currentChanged();
    // The template changed through the mouse or the keyboard.
    void layoutEdited();

protected:
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ReportTemplate* m_layout;
    double m_k;
    int m_currentBand = -1;
    QList<DesignBandItem*> m_bands;
    bool m_rebuilding = false;
    bool m_stale = false;
};

class DesignBandItem : public QGraphicsItem
{
public:
    static constexpr double CaptionMm = 5;

    DesignBandItem(DesignScene* scene, int index, double widthPx, double heightPx);
    int index() const { return m_index; }
    double heightPx() const { return m_height; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    bool nearBottomEdge(const QPointF& p) const;

    DesignScene* m_scene;
    int m_index;
    double m_width;
    double m_height;
    bool m_resizing = false;
};

class DesignObjectItem : public QGraphicsItem
{
public:
    DesignObjectItem(DesignScene* scene, const DesignRef& ref, DesignBandItem* band);

    DesignRef ref() const { return m_ref; }
    const ReportObject& object() const;
    // The object's rectangle in band coordinates (px), as currently dragged.
    QRectF objectRect() const { return QRectF(pos(), m_size); }
    void syncFromModel();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    // Resize handles: 0 none, 1..8 clockwise from the top left corner.
    int handleAt(const QPointF& p) const;
    QRectF handleRect(int handle) const;

    DesignScene* m_scene;
    DesignRef m_ref;
    QSizeF m_size;
    int m_handle = 0;
    QRectF m_startRect; // band coordinates, at the press
    QPointF m_pressPos; // band coordinates
};
