/*
 * Draws the points of a path status as coloured squares, with a label item each while labels show.
 * showLayout() and showStatuses() bring m_points up to date and note in m_changed the ids whose
 * squares are out of date; updatePaintNode() then touches just those squares and empties the set.
 * Labels take another way: points without one go to m_slicer, which has addLabel() make them in
 * slices, and labels no longer wanted go to m_retired.
 */
#include "PathStatusLayer.h"

#include "ContentRootNode.h"
#include "MapPictures.h"
#include "MapScene.h"
#include "PathStatusData.h"
#include "ShapePicture.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>

#include <array>
#include <utility>

namespace {

constexpr qreal cornerRadius = 10;
constexpr qreal squareOpacity = 0.5;
// The picture is drawn at twice its scene size, so that its corners stay round when zoomed in.
constexpr int detail = 2;

// Invalid for a status outside the table.
QColor statusColor(int status)
{
    // The status is the index: 0 is light grey, 1 red, 2 green and 3 yellow, while -1 or 4 falls
    // outside.
    static const std::array<QColor, 4> colors{QColor(0xd3, 0xd3, 0xd3), QColor(Qt::red), QColor(0, 0x80, 0),
                                              QColor(Qt::yellow)};
    return status >= 0 && status < int(colors.size()) ? colors.at(size_t(status)) : QColor();
}

QImage squarePicture(const QColor& color)
{
    return shapePicture(int(PathStatusLayer::side) * detail, color, squareOpacity,
                        [](QPainter& painter, const QRectF& whole) {
                            // The radius is scaled like the picture: 20 pixels here are 10 units
                            // in the scene.
                            painter.drawRoundedRect(whole, cornerRadius * detail, cornerRadius * detail);
                        });
}

/// The squares of the layer's points by id. A transform node, since squares come after the first frame.
class SquaresNode : public ContentRootNode
{
public:
    // Only for finding a square by its id; the squares belong to the scene graph as children of
    // this node.
    QHash<int, QSGImageNode*> squares;
};

} // namespace

PathStatusLayer::PathStatusLayer(QQuickItem* parent)
    : QQuickItem(parent)
    , m_slicer(*this, [this](QObject* point) { return addLabel(static_cast<PathStatusData*>(point)); })
{
    // Without this flag Qt Quick never calls updatePaintNode().
    setFlag(ItemHasContents);
}

void PathStatusLayer::setPathStatus(PathStatus* pathStatus)
{
    if (m_pathStatus == pathStatus)
        return;
    if (m_pathStatus)
        disconnect(m_pathStatus, nullptr, this, nullptr);
    m_pathStatus = pathStatus;
    if (m_pathStatus) {
        connect(m_pathStatus, &PathStatus::layoutChanged, this, &PathStatusLayer::showLayout);
        connect(m_pathStatus, &PathStatus::statusesChanged, this, &PathStatusLayer::showStatuses);
        // Its points have gone before it says that it goes.
        connect(m_pathStatus, &QObject::destroyed, this, [this] { showLayout(QVariantList()); });
        showLayout(m_pathStatus->layout());
    } else {
        showLayout(QVariantList());
    }
    emit pathStatusChanged();
}

void PathStatusLayer::setCuller(MapViewCuller* culler)
{
    if (m_culler == culler)
        return;
    m_culler = culler;
    emit cullerChanged();
}

void PathStatusLayer::setLabelComponent(QQmlComponent* component)
{
    if (m_labelComponent == component)
        return;
    // Labels of the old component must go first, since updateLabels() makes labels only for points
    // that have none.
    removeLabels();
    m_labelComponent = component;
    updateLabels();
    emit labelComponentChanged();
}

void PathStatusLayer::setLabelsShown(bool shown)
{
    if (m_labelsShown == shown)
        return;
    m_labelsShown = shown;
    updateLabels();
    emit labelsShownChanged();
}

QVariant PathStatusLayer::shownPlaceOf(int id) const
{
    const auto point = m_points.constFind(id);
    // An unknown id gives an invalid QVariant, which QML sees as undefined.
    return point == m_points.constEnd() ? QVariant() : QVariant(point->place);
}

QVariant PathStatusLayer::shownColorOf(int id) const
{
    const auto point = m_points.constFind(id);
    return point == m_points.constEnd() ? QVariant() : QVariant(point->color);
}

void PathStatusLayer::showLayout(const QVariantList& layout)
{
    // Each point in the layout is stamped with this number, and whatever bears an older one
    // afterwards is gone. If layout 5 lists points 1 and 2, point 3 still bears 4 and is erased
    // below.
    const unsigned number = ++m_layoutCount;
    QVector<QObject*> unlabelled;
    if (layout.size() > m_points.size())
        m_points.reserve(layout.size());
    for (const QVariant& entry : layout) {
        auto* data = entry.value<PathStatusData*>();
        if (!data)
            continue;
        // An id not held yet gets a fresh entry here, told by its null data.
        ShownPoint& point = m_points[data->id()];
        const bool isNew = !point.data;
        point.data = data;
        point.layout = number;
        const QPointF place = MapScene::point(data->x(), data->y());
        const QColor color = statusColor(data->status());
        const bool recoloured = color.isValid() && color != point.color;
        if (isNew || recoloured || place != point.place) {
            // The label moves by the same step as its point and so keeps its own offset: a point
            // going from (100, 50) to (110, 50) takes a label at (104, 42) to (114, 42). The old
            // place is needed for this, so it is overwritten only afterwards.
            if (point.label)
                moveLabel(*point.label, place - point.place);
            point.place = place;
            if (recoloured)
                point.color = color;
            m_changed.insert(data->id());
        }
        if (m_labelsShown && !point.label)
            unlabelled << data;
    }
    QSet<QQuickItem*> goneLabels;
    for (auto point = m_points.begin(); point != m_points.end();) {
        if (point->layout == number) {
            ++point;
            continue;
        }
        // The id is noted although the point goes: updatePaintNode() finds no point for it and
        // deletes the square.
        m_changed.insert(point.key());
        if (point->label)
            goneLabels.insert(point->label);
        point = m_points.erase(point);
    }
    // Retired together, so that the layer's children are walked over once and not once per label.
    retireLabels(goneLabels);
    if (m_labelsShown) {
        // The points still waiting for labels from the layout before are among these, or gone.
        m_slicer.replace(unlabelled);
        m_slicer.takeSlice();
    }
    if (!m_changed.isEmpty())
        update();
}

void PathStatusLayer::showStatuses(const QVector<PathStatusData*>& points)
{
    // Statuses change colours only, so neither places nor labels are touched, and points the layer
    // does not show are passed over.
    for (const PathStatusData* data : points) {
        const auto point = m_points.find(data->id());
        if (point == m_points.end())
            continue;
        // A status outside the table keeps the colour the point has.
        const QColor color = statusColor(data->status());
        if (!color.isValid() || color == point->color)
            continue;
        point->color = color;
        m_changed.insert(point.key());
    }
    if (!m_changed.isEmpty())
        update();
}

// Qt Quick calls this while the GUI thread is blocked, so m_points and m_changed can be used here
// without a lock.
QSGNode* PathStatusLayer::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    auto* root = static_cast<SquaresNode*>(oldNode);
    if (!root) {
        // A new scene graph: every point gets its square.
        root = new SquaresNode;
        for (auto point = m_points.cbegin(); point != m_points.cend(); ++point)
            m_changed.insert(point.key());
    }
    // Lets each colour ask the shared pictures once per call, however many squares have it.
    QHash<QRgb, QSGTexture*> textures;
    const auto textureOf = [&](const QColor& color) {
        QSGTexture*& texture = textures[color.rgba()];
        if (!texture)
            texture = MapPictures::of(window()).texture(QStringLiteral("statusSquare") + color.name(),
                                                        [&color] { return squarePicture(color); });
        return texture;
    };
    for (int id : qAsConst(m_changed)) {
        const auto point = m_points.constFind(id);
        if (point == m_points.constEnd()) {
            // A point that came and went between two frames has no square: take() then gives null,
            // and deleting that does nothing. Deleting a real square also takes it out of its
            // parent node.
            delete root->squares.take(id);
            continue;
        }
        QSGImageNode*& square = root->squares[id];
        const bool isNew = !square;
        if (isNew) {
            square = window()->createImageNode();
            square->setFiltering(QSGTexture::Linear);
        }
        QSGTexture* texture = textureOf(point->color);
        if (square->texture() != texture)
            square->setTexture(texture);
        // The place is the square's centre, so the rectangle starts half a side to the left of it
        // and above it.
        square->setRect(QRectF(point->place - QPointF(side / 2, side / 2), QSizeF(side, side)));
        // Added once it has its texture: the software renderer draws a node as soon as it is added.
        if (isNew)
            root->appendChildNode(square);
    }
    m_changed.clear();
    return root;
}

void PathStatusLayer::updatePolish()
{
    m_slicer.takeSlice();
}

void PathStatusLayer::updateLabels()
{
    if (!m_labelsShown) {
        removeLabels();
        return;
    }
    QVector<QObject*> unlabelled;
    for (const ShownPoint& point : qAsConst(m_points)) {
        if (!point.label)
            unlabelled << point.data;
    }
    m_slicer.replace(unlabelled);
    m_slicer.takeSlice();
}

void PathStatusLayer::removeLabels()
{
    // Points still waiting must be dropped too, or they would get labels after the labels were
    // removed.
    m_slicer.clear();
    QSet<QQuickItem*> labels;
    for (ShownPoint& point : m_points) {
        // The pointer is cleared as the label is collected, so that the point counts as unlabelled
        // and can get a new label later.
        if (point.label)
            labels.insert(std::exchange(point.label, nullptr));
    }
    retireLabels(labels);
}

// In the order they stand among the layer's children, not the points' hash order: each label leaves the layer's
// child lists after a search past the labels that stay before it only, not past every label of the layout.
void PathStatusLayer::retireLabels(const QSet<QQuickItem*>& labels)
{
    if (labels.isEmpty())
        return;
    // childItems() returns a list of its own, so the loop holds even if retiring a label changes
    // the layer's children.
    for (QQuickItem* child : childItems()) {
        if (labels.contains(child))
            m_retired.retire(child);
    }
}

// Returns whether a label was made. By the time its turn comes, a waiting point may be gone from
// m_points or have a label already, and then nothing is made.
bool PathStatusLayer::addLabel(PathStatusData* data)
{
    const auto point = m_points.find(data->id());
    if (point == m_points.end() || point->label || !m_labelComponent || !m_labelComponent->creationContext())
        return false;
    // Creation is split in two so that the label has its pointId and its parent before
    // completeCreate() finishes its bindings and runs Component.onCompleted.
    QObject* made = m_labelComponent->beginCreate(m_labelComponent->creationContext());
    auto* label = qobject_cast<QQuickItem*>(made);
    if (label) {
        label->setProperty("pointId", point.key());
        // The parent item makes the label part of the scene, and the QObject parent below owns it.
        label->setParentItem(this);
        label->setParent(this);
    }
    m_labelComponent->completeCreate();
    if (!label) {
        // The component's root is no item, or nothing was made and this deletes null.
        delete made;
        return false;
    }
    point->label = label;
    // The label's own place is its offset from the point.
    moveLabel(*label, point->place);
    return true;
}

void PathStatusLayer::moveLabel(QQuickItem& label, QPointF by) const
{
    // Relative, so that one method serves both a new label, moved by its point's whole place, and
    // a label that follows its point. The culler is told after the move, as it needs the new
    // position.
    label.setPosition(label.position() + by);
    if (m_culler)
        m_culler->place(&label);
}
