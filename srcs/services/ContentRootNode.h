#pragma once

#include <QSGTransformNode>

/// The root of an item's own scene-graph nodes when children are added under it after the item's first frame.
/// Qt Quick's software renderer places a node it draws by what it noted of the node's parent when the parent came
/// into the scene; it notes nothing of a plain node, so a child added later under a plain root is drawn at the
/// window's origin. It notes a transform node, and one that never moves costs the other renderers nothing.
class ContentRootNode : public QSGTransformNode
{
};
