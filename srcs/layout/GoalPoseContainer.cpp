#include "GoalPoseContainer.h"

#include "MyPlant4.h"
#include "PeerJson.h"
#include "Utils.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>

GoalPoseContainer* GoalPoseContainer::_impl = nullptr;

namespace {

GoalPose::GoalPoseType typeFromWord(const QString& word)
{
    if (word == QLatin1String("parking"))
        return GoalPose::GoalPoseType_Parking;
    if (word == QLatin1String("charging"))
        return GoalPose::GoalPoseType_Charging;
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

GoalPoseContainer::GoalPoseContainer(QObject* parent)
    : QObject(parent)
{
    if (!_impl)
        _impl = this;
}

GoalPoseContainer::~GoalPoseContainer()
{
    qDebug() << "GoalPoseContainer::~GoalPoseContainer()";
    const QMap<int, GoalPose*> goalPoses = m_goalPoses;
    m_goalPoses.clear();
    qDeleteAll(goalPoses);
    if (_impl == this)
        _impl = nullptr;
}

GoalPose* GoalPoseContainer::findGoalPose(int id) const
{
    return m_goalPoses.value(id, nullptr);
}

QVariantList GoalPoseContainer::goalPoses() const
{
    QVariantList list;
    for (GoalPose* goalPose : m_goalPoses)
        list << QVariant::fromValue(goalPose);
    return list;
}

void GoalPoseContainer::removeGoalPose(int id)
{
    delete m_goalPoses.take(id);
    m_gridStale = true;
    emit poseRemoved(id);
    emitCountChanged();
}

void GoalPoseContainer::addNewGoalPose(double x, double y)
{
    auto* goalPose = new GoalPose(findFirstFreeId());
    goalPose->setPose(x, y, 0);
    insert(goalPose);
    emitCountChanged();
}

void GoalPoseContainer::rejectChanges()
{
    m_reapplyDocument = true;
    load(QByteArray(m_document));
}

QString GoalPoseContainer::replacePositionsCommand() const
{
    QStringList lines{QStringLiteral("ReplacePositions")};
    for (const GoalPose* goalPose : m_goalPoses) {
        const Pose* pose = goalPose->pose();
        lines << QString::asprintf("Position %d %g %g %g ", goalPose->id(), pose->x(), pose->y(), pose->phi())
                     + wordOfType(goalPose->type());
    }
    qDebug() << lines;
    return lines.join(QLatin1Char(' '));
}

void GoalPoseContainer::acceptChanges()
{
    const QByteArray command = replacePositionsCommand().toLatin1();
    if (!MyPlant4::_impl) {
        qDebug() << "GoalPoseContainer::acceptChanges no fleet link, nothing sent";
        return;
    }
    MyPlant4::_impl->sendMessage(command.constData());
}

const PointGrid& GoalPoseContainer::grid() const
{
    if (m_gridStale) {
        m_gridGoalPoses = m_goalPoses.values().toVector();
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
        if (Utils::distance(goalPose->pose()->x(), goalPose->pose()->y(), x, y) < Utils::goalPoseSearchRadius)
            return QVariant::fromValue(goalPose);
    }
    return QVariant();
}

QList<GoalPose*> GoalPoseContainer::goalPosesInside(const QPolygonF& polygon) const
{
    QList<GoalPose*> inside;
    const QRectF bounds = polygon.boundingRect();
    for (int i : grid().inside(bounds.left(), bounds.top(), bounds.right(), bounds.bottom())) {
        GoalPose* goalPose = m_gridGoalPoses.at(i);
        if (polygon.containsPoint(QPointF(goalPose->pose()->x(), goalPose->pose()->y()), Qt::OddEvenFill))
            inside << goalPose;
    }
    return inside;
}

QMap<int, GoalPoseContainer::Entry> GoalPoseContainer::parse(const QJsonDocument& document)
{
    // Plain values, not goal-pose objects: a document of thousands of goal poses that mostly stay would
    // otherwise make and delete as many objects each time it arrives.
    QMap<int, Entry> parsed;
    for (const QJsonObject& element :
         PeerJson::records(document.object(), QStringLiteral("DATA"), "GoalPoseContainer::load")) {
        Entry entry;
        entry.id = PeerJson::integer(element, QStringLiteral("id"));
        entry.x = Pose::asStoredFromZero(PeerJson::number(element, QStringLiteral("x")));
        entry.y = Pose::asStoredFromZero(PeerJson::number(element, QStringLiteral("y")));
        entry.phi = Pose::asStoredFromZero(PeerJson::number(element, QStringLiteral("phi")));
        entry.type = typeFromWord(PeerJson::text(element, QStringLiteral("type")));
        parsed.insert(entry.id, entry);
    }
    return parsed;
}

void GoalPoseContainer::load(const QByteArray& data)
{
    if (!m_reapplyDocument && data == m_document) {
        qDebug() << "GoalPoseContainer::load - Received identical smartlocations data - current data size:"
                 << m_document.size() << "  new data size:" << data.size();
        return;
    }
    m_reapplyDocument = false;
    m_document = data;

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug() << error.errorString();
        return;
    }
    const QMap<int, Entry> parsed = parse(document);
    if (isEqual(parsed)) {
        qDebug() << "GoalPoseContainer::load - poses are identical to current poses";
        return;
    }

    const int countBefore = count();
    m_applyingDocument = true;
    QList<int> removedIds;
    for (GoalPose* goalPose : qAsConst(m_goalPoses)) {
        const auto entry = parsed.constFind(goalPose->id());
        if (entry == parsed.cend()) {
            removedIds << goalPose->id();
            continue;
        }
        goalPose->pose()->setPose(entry->x, entry->y, entry->phi);
        goalPose->setType(entry->type);
    }
    for (const Entry& entry : parsed) {
        if (m_goalPoses.contains(entry.id))
            continue;
        auto* goalPose = new GoalPose(entry.id);
        goalPose->setPose(entry.x, entry.y, entry.phi);
        goalPose->setType(entry.type);
        addGoalPose(goalPose);
    }
    for (int id : qAsConst(removedIds))
        removeGoalPose(id);
    m_applyingDocument = false;
    if (!removedIds.isEmpty() || count() != countBefore)
        emit countChanged(count());
}

bool GoalPoseContainer::isEqual(const QMap<int, Entry>& other) const
{
    if (other.size() != m_goalPoses.size())
        return false;
    auto theirs = other.cbegin();
    for (auto mine = m_goalPoses.cbegin(); mine != m_goalPoses.cend(); ++mine, ++theirs) {
        const Pose* a = mine.value()->pose();
        const Entry& b = theirs.value();
        if (mine.key() != theirs.key() || Pose::differs(a->x(), b.x) || Pose::differs(a->y(), b.y)
            || Pose::differs(a->phi(), b.phi) || mine.value()->type() != b.type)
            return false;
    }
    return true;
}

int GoalPoseContainer::findFirstFreeId() const
{
    int id = 1;
    while (m_goalPoses.contains(id))
        ++id;
    return id;
}

void GoalPoseContainer::addGoalPose(GoalPose* goalPose)
{
    insert(goalPose);
    emitCountChanged();
}

void GoalPoseContainer::insert(GoalPose* goalPose)
{
    m_goalPoses.insert(goalPose->id(), goalPose);
    m_gridStale = true;
    // Also the single coordinates that the interface writes without a pose change.
    const auto moved = [this] { m_gridStale = true; };
    connect(goalPose->pose(), &Pose::xChanged, this, moved);
    connect(goalPose->pose(), &Pose::yChanged, this, moved);
}

void GoalPoseContainer::emitCountChanged()
{
    if (!m_applyingDocument)
        emit countChanged(count());
}
