/*
 * Writes a record as its type name followed by its children in the order they were added, and
 * reads it back into those same children. Both ends must therefore add the same fields in the same
 * order.
 */
#include "tiv/rpc/tiv_rpc_serialization_Complex.h"

namespace tiv {
namespace rpc {
namespace serialization {

Complex::Complex(const QString &typeName)
    : m_typeName(typeName)
{
}

Complex::~Complex() = default;

void Complex::addChild(Serializable *child)
{
    m_children.append(child);
}

void Complex::serialize(QDataStream &stream) const
{
    stream << m_typeName;
    for (const Serializable *child : m_children)
        child->serialize(stream);
}

void Complex::deserialize(QDataStream &stream)
{
    QString name;
    stream >> name;
    // An unreadable name keeps the stream's own error instead of being reported as a wrong type.
    if (stream.status() != QDataStream::Ok)
        return;
    if (name != m_typeName) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    for (Serializable *child : qAsConst(m_children)) {
        child->deserialize(stream);
        // Stopping here leaves later children with their old values, while earlier ones are
        // already overwritten.
        if (stream.status() != QDataStream::Ok)
            return;
    }
}

} // namespace serialization
} // namespace rpc
} // namespace tiv
