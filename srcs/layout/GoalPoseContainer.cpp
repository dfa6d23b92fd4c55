/*
 * Keeps the goal poses by id in a LayoutObjectSet and answers position queries from a grid built
 * on demand. Loads, additions and removals run through the set, which calls back into Kind for
 * what is particular to goal poses. Kind::inserted, Kind::removed and changes of x or y only mark
 * the grid stale; the next query rebuilds it. The grid answers with indexes into m_gridGoalPoses,
 * so the two must be replaced together.
 */
#include "GoalPoseContainer.h"

#include "LayoutObjectSet.h"
#include "PeerJson.h"
#include "Utils.h"

#include <QDebug>

GoalPoseContainer* GoalPoseContainer::_impl = nullptr;

namespace {

GoalPose::GoalPoseType typeFromWord(const QString& word)
{
    if (word == QLatin1String("parking"))
        return GoalPose::GoalPoseType_Parking;
    if (word == QLatin1String("charging"))
        return GoalPose::GoalPoseType_Charging;
    // A missing or unknown word ends here too, among them the "pose" that wordOfType writes for a
    // normal goal pose, so that word survives the round trip.
    return GoalPose::GoalPoseType_Normal;
}

QString wordOfType(GoalPose::GoalPoseType type)
{
    switch (type) {
    case GoalPose::GoalPoseType_Parking:
        return QStringLiteral("parking");
    case GoalPose::GoalPoseType_Charging:
        return QStringLiteral("charging");
    default:
        return QStringLiteral("pose");
    }
}

} // namespace

struct GoalPoseContainer::Kind : LayoutKind<GoalPoseContainer, GoalPose, GoalPoseContainer::Entry>
{
    static constexpr LayoutNames names{"GoalPoseContainer", "smartlocations", "ReplacePositions"};

    static void read(const QJsonObject& element, Entry& entry)
    {
        entry.type = typeFromWord(PeerJson::text(element, QStringLiteral("type")));
    }

    // The set has compared id and pose already, so the type is all that is left.
    static bool matches(const GoalPose& goalPose, const Entry& entry) { return goalPose.type() == entry.type; }

    static void update(GoalPose& goalPose, const Entry& entry)
    {
        goalPose.pose()->setPose(entry.x, entry.y, entry.phi);
        goalPose.setType(entry.type);
    }

    static GoalPose* create(const Entry& entry)
    {
        auto* goalPose = new GoalPose(entry.id);
        // Pose and type are set before the set files the object, so listeners to the count change
        // find it complete.
        update(*goalPose, entry);
        return goalPose;
    }

    static void addFromDocument(GoalPoseContainer& container, GoalPose* goalPose) { container.addGoalPose(goalPose); }

    static QString commandLine(const GoalPose& goalPose)
    {
        // Goal pose 7 at x 1.5, y 2, phi 90 of type parking gives "Position 7 1.5 2 90 parking";
        // the set joins such parts with spaces behind the command name.
        const Pose* pose = goalPose.pose();
        return QString::asprintf("Position %d %g %g %g ", goalPose.id(), pose->x(), pose->y(), pose->phi())
            + wordOfType(goalPose.type());
    }

    /// Follows the goal pose's position, also the single coordinates that the interface writes without a pose
    /// change.
    static void inserted(GoalPoseContainer& container, GoalPose* goalPose)
    {
        container.m_gridStale = true;
        const auto moved = [&container] { container.m_gridStale = true; };
        QObject::connect(goalPose->pose(), &Pose::xChanged, &container, moved);
        QObject::connect(goalPose->pose(), &Pose::yChanged, &container, moved);
    }

    static void removed(GoalPoseContainer& container, int id)
    {
        // The goal pose is deleted by now while m_gridGoalPoses still lists it. The mark must come
        // before the signal, or a listener that looks up a position would be handed the deleted
        // object.
        container.m_gridStale = true;
        emit container.poseRemoved(id);
    }
};

GoalPoseContainer::GoalPoseContainer(QObject* parent)
    : QObject(parent)
    , m_goalPoses(std::make_unique<LayoutObjectSet<Kind>>(*this))
{
    if (!_impl)
        _impl = this;
}

GoalPoseContainer::~GoalPoseContainer()
{
    qDebug() << "GoalPoseContainer::~GoalPoseContainer()";
    // While the container is whole and still the process-wide instance, for what hears of them going.
    m_goalPoses->deleteAll();
    // A further container made beside the first leaves the instance alone when it goes.
    if (_impl == this)
        _impl = nullptr;
}

int GoalPoseContainer::count() const
{
    return m_goalPoses->count();
}

GoalPose* GoalPoseContainer::findGoalPose(int id) const
{
    return m_goalPoses->find(id);
}

QList<GoalPose*> GoalPoseContainer::allGoalPoses() const
{
    return m_goalPoses->objects().values();
}

QVariantList GoalPoseContainer::goalPoses() const
{
    return m_goalPoses->variants();
}

void GoalPoseContainer::removeGoalPose(int id)
{
    m_goalPoses->remove(id);
}

void GoalPoseContainer::addNewGoalPose(double x, double y)
{
    // Takes the lowest gap: with ids 1, 2 and 4 in use the new one gets 3. The pose is set before
    // adding, so the count change shows it in place.
    auto* goalPose = new GoalPose(findFirstFreeId());
    goalPose->setPose(x, y, 0);
    addGoalPose(goalPose);
}

void GoalPoseContainer::rejectChanges()
{
    // Merges the last document again: moved goal poses return to its positions, those it lacks are
    // deleted and those removed since are made anew.
    m_goalPoses->reject();
}

void GoalPoseContainer::acceptChanges()
{
    m_goalPoses->accept();
}

const PointGrid& GoalPoseContainer::grid() const
{
    if (m_gridStale) {
        // The map's values come in ascending id, so ascending grid indexes mean ascending ids, on
        // which both look-ups below rely.
        m_gridGoalPoses = m_goalPoses->objects().values().toVector();
        QVector<QPointF> positions;
        positions.reserve(m_gridGoalPoses.size());
        for (const GoalPose* goalPose : qAsConst(m_gridGoalPoses))
            positions << QPointF(goalPose->pose()->x(), goalPose->pose()->y());
        m_grid = PointGrid(positions, Utils::goalPoseSearchRadius);
        m_gridStale = false;
    }
    return m_grid;
}

QVariant GoalPoseContainer::findGoalPoseAt(double x, double y) const
{
    // The grid lists candidates in ascending id, so the first in reach is the one of lowest id.
    for (int i : grid().around(QPointF(x, y))) {
        GoalPose* goalPose = m_gridGoalPoses.at(i);
        // The grid only narrows the choice; the distance decides, and one exactly at the radius is
        // out of reach. With ids 3 and 8 both in reach, 3 is returned even if 8 is nearer.
        if (Utils::distance(goalPose->pose()->x(), goalPose->pose()->y(), x, y) < Utils::goalPoseSearchRadius)
            return QVariant::fromValue(goalPose);
    }
    return QVariant();
}

QList<GoalPose*> GoalPoseContainer::goalPosesInside(const QPolygonF& polygon) const
{
    QList<GoalPose*> inside;
    const QRectF bounds = polygon.boundingRect();
    // The bounding rectangle preselects cheaply; the polygon test then drops those in its corners
    // or holes.
    for (int i : grid().inside(bounds.left(), bounds.top(), bounds.right(), bounds.bottom())) {
        GoalPose* goalPose = m_gridGoalPoses.at(i);
        if (polygon.containsPoint(QPointF(goalPose->pose()->x(), goalPose->pose()->y()), Qt::OddEvenFill))
            inside << goalPose;
    }
    return inside;
}

void GoalPoseContainer::load(const QByteArray& data)
{
    m_goalPoses->load(data);
}

bool GoalPoseContainer::isEqual(const QMap<int, Entry>& other) const
{
    return m_goalPoses->isEqual(other);
}

int GoalPoseContainer::findFirstFreeId() const
{
    return m_goalPoses->findFirstFreeId();
}

void GoalPoseContainer::addGoalPose(GoalPose* goalPose)
{
    // The id must be free: filing under a used one would push the earlier object out of the map
    // without deleting it.
    m_goalPoses->add(goalPose);
}
