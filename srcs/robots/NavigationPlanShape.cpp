/*
 * Draws a navigation plan as half-transparent bars coloured by cost, with a green disc on each
 * point. setPlan converts the list into m_points and requests a repaint; the scene graph then
 * calls updatePaintNode, with the main thread blocked, which rebuilds the bars and discs from
 * m_points. Only the root node and its disc texture last from one plan to the next.
 */
#include "NavigationPlanShape.h"

#include "ContentRootNode.h"
#include "MapScene.h"
#include "ShapePicture.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QSGTexture>
#include <QSGTransformNode>
#include <QVariantMap>
#include <QtMath>

#include <cmath>

namespace {

constexpr double barThickness = 10;
constexpr double barOpacity = 0.5;
constexpr double discDiameter = 20;
constexpr double discOpacity = 0.8;
// The disc's picture is drawn at twice its scene size, so that it stays round when zoomed in.
constexpr int discDetail = 2;

// The plan's nodes hang below this one, which holds the disc picture that all point nodes share.
class PlanNode : public ContentRootNode
{
public:
    // Image nodes do not own their texture by default, so the shared one is deleted here, once.
    ~PlanNode() override { delete discTexture; }

    QSGTexture* discTexture = nullptr;
};

QImage discPicture()
{
    // The toolkit's "green".
    return shapePicture(int(discDiameter) * discDetail, QColor(0, 128, 0), discOpacity,
                        [](QPainter& painter, const QRectF& whole) { painter.drawEllipse(whole); });
}

// Deleting a transform node also deletes the bar below it.
void deleteChildren(QSGNode& node)
{
    while (QSGNode* child = node.firstChild()) {
        node.removeChildNode(child);
        delete child;
    }
}

} // namespace

NavigationPlanShape::NavigationPlanShape(QQuickItem* parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph would not call updatePaintNode.
    setFlag(ItemHasContents);
}

void NavigationPlanShape::setPlan(const QVariantList& plan)
{
    // Points beyond maxPoints are cut off; missing keys read as 0.
    const int count = qMin(plan.size(), maxPoints);
    m_points.resize(count);
    for (int i = 0; i < count; ++i) {
        const QVariantMap entry = plan.at(i).toMap();
        m_points[i].position = MapScene::point(entry.value(QStringLiteral("x")).toDouble(),
                                               entry.value(QStringLiteral("y")).toDouble());
        m_points[i].cost = entry.value(QStringLiteral("cost")).toDouble();
    }
    update();
    emit planChanged();
}

QPointF NavigationPlanShape::pointAt(int index) const
{
    return index >= 0 && index < m_points.size() ? m_points.at(index).position : QPointF();
}

// Colours a segment by the cost of its end point, from green at 0 to red at 1: cost 0.25 gives red
// 0.25 and green 0.75, and a cost of 3 counts as 1.
QColor NavigationPlanShape::segmentColor(int index) const
{
    if (index < 0 || index >= segmentCount())
        return QColor();
    const double cost = qBound(0.0, m_points.at(index + 1).cost, 1.0);
    return QColor::fromRgbF(cost, 1 - cost, 0);
}

// Bars first, then the discs: every point lies above every segment. A new plan replaces all nodes.
QSGNode* NavigationPlanShape::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    auto* root = static_cast<PlanNode*>(oldNode);
    if (!root)
        root = new PlanNode;
    deleteChildren(*root);
    // Made once per root node and kept when the plan changes.
    if (!root->discTexture)
        root->discTexture = window()->createTextureFromImage(discPicture());

    for (int i = 0; i < segmentCount(); ++i) {
        const QPointF from = m_points.at(i).position;
        const QPointF to = m_points.at(i + 1).position;
        const QPointF along = to - from;
        const double length = std::hypot(along.x(), along.y());
        QMatrix4x4 placement;
        // The bar is built around the origin, so it is turned about its centre first and then
        // moved to the segment's middle. From (0,0) to (0,100) that is a bar of length 100, turned
        // by 90 degrees and centred at (0,50).
        placement.translate(float((from.x() + to.x()) / 2), float((from.y() + to.y()) / 2));
        placement.rotate(float(qRadiansToDegrees(std::atan2(along.y(), along.x()))), 0, 0, 1);
        auto* transform = new QSGTransformNode;
        transform->setMatrix(placement);
        QSGRectangleNode* bar = window()->createRectangleNode();
        bar->setRect(QRectF(-length / 2, -barThickness / 2, length, barThickness));
        QColor color = segmentColor(i);
        color.setAlphaF(barOpacity);
        bar->setColor(color);
        transform->appendChildNode(bar);
        root->appendChildNode(transform);
    }
    for (const Point& point : qAsConst(m_points)) {
        QSGImageNode* disc = window()->createImageNode();
        disc->setTexture(root->discTexture);
        disc->setFiltering(QSGTexture::Linear);
        disc->setRect(QRectF(point.position - QPointF(discDiameter / 2, discDiameter / 2),
                             QSizeF(discDiameter, discDiameter)));
        root->appendChildNode(disc);
    }
    return root;
}
