#pragma once

#include "tiv_korvella_api2_ComId.h"

#include <QMutex>
#include <QVector>

namespace tiv {
namespace korvella {
namespace api2 {

class WorkerThread;

/// The hidden record of a command-only device that switches one numbered output (a digital output, a
/// relay): the selected number and the owner's connection id, both under one mutex.
class OutputSwitch
{
public:
    using Command = void (WorkerThread::*)(unsigned int index, bool state);

    explicit OutputSwitch(ComId& comId);

    /// Throws KorvellaException(text) for a number not below count, keeping the old one.
    void select(unsigned int number, unsigned int count, const char* text);
    void setComId(const ComId& id);
    /// Sends the selected number with on; throws KorvellaException("Invalid comID") without a connection.
    void send(Command command, bool on);

private:
    QMutex _mutex;
    ComId& _comId;
    int _number = 0;
};

/// The states an array command sends: entry i is on exactly when values[i] is greater than 0.
QVector<bool> positiveStates(const int* values, unsigned int size);

} // namespace api2
} // namespace korvella
} // namespace tiv
