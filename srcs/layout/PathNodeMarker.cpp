/*
 * Draws one path node and turns mouse presses on it into drags. The marker watches its node from
 * construction on: a drag only sets the node's position, and the marker follows when nodeChanged()
 * calls place(). Press, move and release share m_pressed and the two start points, and however a
 * press ends, it ends in endPress(). When the node goes, entryRemoved() ends a running press and
 * lets go of the node before the base class has its turn.
 */
#include "PathNodeMarker.h"

#include "CirclePictures.h"
#include "DragRule.h"
#include "MapPictures.h"
#include "MapScene.h"
#include "Path.h"
#include "PathNode.h"
#include "PathNodeLayer.h"

#include <QMouseEvent>
#include <QSGImageNode>
#include <QSGTransformNode>

namespace {

// The translucency is in the pictures' colours, so that the discs and shadows of all nodes draw alike in one go.
const QColor discColor(QStringLiteral("#99FFA500"));
const QColor selectedColor(QStringLiteral("#99008000"));
const QColor shadowColor(QStringLiteral("#66000000"));
const QColor glowColor(255, 255, 0, 128);
constexpr qreal shadowOffset = 3;
constexpr qreal glowSide = PathNodeMarker::side + 12;

QSGTexture* circle(MapPictures& pictures, qreal diameter, const QColor& color)
{
    // The key names all that the picture depends on, alpha included: the shadow's is
    // "pathNodeCircle/60/#66000000".
    return pictures.texture(QStringLiteral("pathNodeCircle/%1/%2").arg(diameter).arg(color.name(QColor::HexArgb)),
                            [diameter, color] {
                                return CirclePictures::picture(CirclePictures::look(diameter, 0, color, color));
                            });
}

} // namespace

PathNodeMarker::PathNodeMarker(PathNodeLayer& layer, PathNode* node)
    : EntryMarker(layer, node)
    , m_node(node)
{
    setObjectName(QStringLiteral("node"));
    setSize(QSizeF(side, side));
    node->watch(this);
    node->setHasUIElement(true);
    place();
}

PathNodeMarker::~PathNodeMarker()
{
    if (m_node)
        m_node->unwatch(this);
}

void PathNodeMarker::nodeChanged(PathNode&, Change change)
{
    // The corridor width and the path type do not show on a marker.
    if (change == Change::Position)
        place();
    else if (change == Change::Id)
        showId(nodeLayer().idsShown());
}

void PathNodeMarker::nodeRemoved(PathNode&)
{
    entryRemoved();
}

void PathNodeMarker::showSelection(const PathNode* selected)
{
    const bool isSelected = m_node && m_node == selected;
    // Set before the early return: when the selection goes to another path, nodes that were not
    // selected and still are not change their stacking too.
    setZ(m_node && selected && m_node->path() == selected->path() ? 1 : 0);
    if (isSelected == m_selected)
        return;
    m_selected = isSelected;
    update();
    emit selectedChanged();
}

void PathNodeMarker::setLive(bool live)
{
    if (live == m_live)
        return;
    m_live = live;
    emit liveChanged();
}

void PathNodeMarker::showId(bool shown)
{
    setLabel(shown && m_node ? QString::number(m_node->id()) : QString());
}

void PathNodeMarker::place()
{
    // The node is the centre of the disc, the item's position its top left corner: a node at scene
    // point (100, 200) puts the marker at (70, 170).
    setPosition(MapScene::point(m_node->position()) - QPointF(side / 2, side / 2));
    cull();
}

QPointF PathNodeMarker::labelPosition(QSizeF size) const
{
    // Centres the label on the origin of the upright node: a label of 20 by 10 starts at (-10,
    // -5).
    return QPointF(-size.width() / 2, -size.height() / 2);
}

void PathNodeMarker::draw(QSGNode& root) const
{
    MapPictures& pictures = MapPictures::of(window());
    const QRectF disc(0, 0, side, side);
    if (m_selected) {
        // (72 - 60) / 2 = 6, so the glow reaches from -6 to 66 and shows as a ring around the
        // disc.
        const qreal glowMargin = (glowSide - side) / 2;
        root.appendChildNode(imageNode(circle(pictures, glowSide, glowColor),
                                       disc.adjusted(-glowMargin, -glowMargin, glowMargin, glowMargin)));
    } else {
        root.appendChildNode(
            imageNode(circle(pictures, side, shadowColor), disc.translated(shadowOffset, shadowOffset)));
    }
    // Appended after the glow or shadow, so that the disc is painted over it.
    root.appendChildNode(imageNode(circle(pictures, side, m_selected ? selectedColor : discColor), disc));
    auto* uprightNode = new QSGTransformNode;
    uprightNode->setMatrix(upright(disc.center()));
    root.appendChildNode(uprightNode);
    appendLabel(uprightNode);
}

void PathNodeMarker::entryRemoved()
{
    endPress();
    if (m_node) {
        m_node->unwatch(this);
        m_node->setHasUIElement(false);
    }
    m_node = nullptr;
    emit pathNodeChanged();
    EntryMarker::entryRemoved();
}

PathNodeLayer& PathNodeMarker::nodeLayer() const
{
    return static_cast<PathNodeLayer&>(layer());
}

void PathNodeMarker::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_node)
        return;
    m_pressed = true;
    // Taken in the layer's coordinates, since the marker itself moves during the drag and a point
    // in its own coordinates would move along.
    m_pressPoint = nodeLayer().mapFromScene(event->windowPos());
    m_startPosition = m_node->position();
    emit nodeLayer().dragStarted(m_node);
}

void PathNodeMarker::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || !m_node)
        return;
    // Measured from the press, not from the last move, so that steps which gave no new position do
    // not add up to an error.
    const QPointF moved = nodeLayer().mapFromScene(event->windowPos()) - m_pressPoint;
    if (const auto position = DragRule::dragged(m_startPosition, MapScene::hallDisplacement(moved)))
        m_node->setPosition(*position);
}

void PathNodeMarker::mouseReleaseEvent(QMouseEvent*)
{
    if (!m_pressed)
        return;
    // Snapped before the press ends, so that whoever hears dragEnded() finds the node where it
    // comes to rest.
    if (m_node)
        m_node->snap();
    endPress();
}

void PathNodeMarker::mouseUngrabEvent()
{
    // The grab can be lost without a release; after a release m_pressed is already false and
    // nothing more happens.
    endPress();
}

void PathNodeMarker::endPress()
{
    if (!m_pressed)
        return;
    // Cleared before the signal, so that a handler which leads back here cannot end the press
    // twice.
    m_pressed = false;
    emit nodeLayer().dragEnded();
}
