#pragma once

#include "tiv/rpc/tiv_rpc_serialization_Serializable.h"

#include <QList>
#include <QString>

namespace tiv {
namespace rpc {
namespace serialization {

/// A named, versioned record: its type name, then its fields (children) in wire order.
class Complex : public Serializable
{
public:
    explicit Complex(const QString &typeName);
    ~Complex() override;

    QString typeName() const { return m_typeName; }

    /// Appends a field; the field belongs to the derived record, not to this list.
    void addChild(Serializable *child);

    void serialize(QDataStream &stream) const override;
    /// A record of another name (kind or version) marks the stream ReadCorruptData before any field is read.
    void deserialize(QDataStream &stream) override;

private:
    // The children point into the object that built the list, so a copy would point into another.
    Q_DISABLE_COPY(Complex)

    const QString m_typeName;
    QList<Serializable *> m_children;
};

} // namespace serialization
} // namespace rpc
} // namespace tiv
