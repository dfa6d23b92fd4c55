/*
 * Compares the protocol's value types and moves them through QDataStream. Each reader takes the
 * members in exactly the order its writer puts them, with no tag or version between them, so a
 * change to one side has to be made to the other and to the peers.
 */
#include "tiv_korvella_rpc_types.h"

namespace tiv {
namespace korvella {
namespace rpc {

bool GrapplerServoInfo::operator==(const GrapplerServoInfo &other) const
{
    // Floats are compared exactly, so a NaN makes an entry unequal even to itself.
    return flag == other.flag && number1 == other.number1 && number2 == other.number2 && value1 == other.value1
        && value2 == other.value2 && number3 == other.number3 && value3 == other.value3 && value4 == other.value4;
}

bool ProcessStatus::operator==(const ProcessStatus &other) const
{
    return number1 == other.number1 && number2 == other.number2 && number3 == other.number3
        && number4 == other.number4 && number5 == other.number5;
}

bool ProcessOutput::operator==(const ProcessOutput &other) const
{
    return number1 == other.number1 && number2 == other.number2 && data == other.data;
}

QDataStream &operator<<(QDataStream &stream, const GrapplerServoInfo &info)
{
    // The width of a float follows the stream's precision setting: 1 + 3*4 + 4*4 = 29 bytes needs
    // single precision on both ends.
    return stream << info.flag << info.number1 << info.number2 << info.value1 << info.value2 << info.number3
                  << info.value3 << info.value4;
}

QDataStream &operator>>(QDataStream &stream, GrapplerServoInfo &info)
{
    return stream >> info.flag >> info.number1 >> info.number2 >> info.value1 >> info.value2 >> info.number3
        >> info.value3 >> info.value4;
}

QDataStream &operator<<(QDataStream &stream, const ProcessStatus &status)
{
    return stream << status.number1 << status.number2 << status.number3 << status.number4 << status.number5;
}

QDataStream &operator>>(QDataStream &stream, ProcessStatus &status)
{
    return stream >> status.number1 >> status.number2 >> status.number3 >> status.number4 >> status.number5;
}

QDataStream &operator<<(QDataStream &stream, const ProcessOutput &output)
{
    // The byte array brings its own 4-byte length, so 3 bytes of data make 15 in all.
    return stream << output.number1 << output.number2 << output.data;
}

QDataStream &operator>>(QDataStream &stream, ProcessOutput &output)
{
    return stream >> output.number1 >> output.number2 >> output.data;
}

} // namespace rpc
} // namespace korvella
} // namespace tiv
