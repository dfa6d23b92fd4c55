/*
 * Holds what all kinds of drawing share and tells of changes and of the end, both to a single
 * watcher and through signals. Subclasses store their own values and then call changed.
 */
#include "DebugObject.h"

#include <utility>

namespace {

// Drawings are made on the window's thread only.
quint64 drawingsMade = 0;

} // namespace

DebugObject::DebugObject(DebugObjectType type, const QString& key, int robotId, const QString& cs)
    : QObject(nullptr)
    , m_serial(++drawingsMade)
    , m_type(type)
    , m_key(key)
    , m_robotId(robotId)
    , m_cs(cs)
{
}

DebugObject::~DebugObject()
{
    emit removed();
    // The watcher is cleared before it is told. By now the subclass part is already destroyed, so
    // the watcher may use the drawing only as a plain DebugObject.
    if (DebugObjectWatcher* watcher = std::exchange(m_watcher, nullptr))
        watcher->drawingRemoved(*this);
}

int DebugObject::type() const { return m_type; }
int DebugObject::z() const { return 1; }
QString DebugObject::key() const { return m_key; }
QString DebugObject::color() const { return m_color; }
// Announces nothing by itself; CircleDebugObject::update, for one, calls changed once after
// setting everything.
void DebugObject::setColor(const QString& color) { m_color = color; }
int DebugObject::robotId() const { return m_robotId; }
QString DebugObject::cs() const { return m_cs; }
QVariantMap DebugObject::data() const { return m_data; }

void DebugObject::setData(const QVariantMap& data)
{
    // Setting equal data again tells nobody, which spares the item a needless refresh.
    if (data == m_data)
        return;
    m_data = data;
    changed();
}

// The watcher first: a slot may delete the drawing.
void DebugObject::changed()
{
    if (m_watcher)
        m_watcher->drawingChanged(*this);
    emit dataChanged();
}
