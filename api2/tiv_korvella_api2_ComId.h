#pragma once

#include <QtGlobal>

namespace tiv {
namespace korvella {
namespace api2 {

/// The number of a connection: 0 is the null id, real connections are numbered from 1 and never reused.
class ComId
{
public:
    ComId(qint32 id = 0)
        : _id(id)
    {
    }

    static ComId null() { return ComId(); }
    bool isNull() const { return _id == 0; }
    qint32 value() const { return _id; }

    bool operator==(const ComId& other) const { return _id == other._id; }
    bool operator!=(const ComId& other) const { return _id != other._id; }
    bool operator<(const ComId& other) const { return _id < other._id; }

    /// The id the next connection takes; advanced by each new worker thread under the registry's lock.
    static qint32 g_id;

private:
    qint32 _id;
};

} // namespace api2
} // namespace korvella
} // namespace tiv
