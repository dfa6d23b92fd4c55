#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QMap>
#include <QMetaType>
#include <QSize>
#include <QString>
#include <QVector>

/// Camera capabilities: for each pixel-format name, the image sizes the camera offers.
typedef QMap<QString, QVector<QSize>> resolutions_t;

namespace tiv {
namespace korvella {
namespace rpc {

/// State or target of one servo of the grappler; the peers that fill it define what the members mean.
class GrapplerServoInfo
{
public:
    bool flag = true;
    qint32 number1 = 0;
    qint32 number2 = -1;
    float value1 = 0;
    float value2 = 0;
    qint32 number3 = 0;
    float value3 = 0;
    float value4 = 0;

    bool operator==(const GrapplerServoInfo &other) const;
    bool operator!=(const GrapplerServoInfo &other) const { return !(*this == other); }
};

/// Status of a process managed by the protocol server; number1 is the process id.
class ProcessStatus
{
public:
    qint32 number1 = -1;
    qint32 number2 = 0;
    qint32 number3 = -1;
    qint32 number4 = -1;
    qint32 number5 = -1;

    bool operator==(const ProcessStatus &other) const;
    bool operator!=(const ProcessStatus &other) const { return !(*this == other); }
};

/// Output of a process managed by the protocol server.
class ProcessOutput
{
public:
    qint32 number1 = -1;
    qint32 number2 = 0;
    QByteArray data;

    bool operator==(const ProcessOutput &other) const;
    bool operator!=(const ProcessOutput &other) const { return !(*this == other); }
};

// Wire forms: the members in declaration order (a servo entry is 29 bytes, a status 20).
QDataStream &operator<<(QDataStream &stream, const GrapplerServoInfo &info);
QDataStream &operator>>(QDataStream &stream, GrapplerServoInfo &info);
QDataStream &operator<<(QDataStream &stream, const ProcessStatus &status);
QDataStream &operator>>(QDataStream &stream, ProcessStatus &status);
QDataStream &operator<<(QDataStream &stream, const ProcessOutput &output);
QDataStream &operator>>(QDataStream &stream, ProcessOutput &output);

} // namespace rpc
} // namespace korvella
} // namespace tiv

Q_DECLARE_METATYPE(tiv::korvella::rpc::GrapplerServoInfo)
Q_DECLARE_METATYPE(tiv::korvella::rpc::ProcessStatus)
Q_DECLARE_METATYPE(tiv::korvella::rpc::ProcessOutput)
