/*
 * Keeps one selected output number and sends it with a worker command; select, setComId and send
 * share a mutex. The id is held by reference, so setComId changes the owner's own variable.
 */
#include "tiv_korvella_api2_OutputSwitch_p.h"

#include "tiv_korvella_api2_KorvellaException.h"
#include "tiv_korvella_api2_WorkerThread.h"

#include <QMutexLocker>

namespace tiv {
namespace korvella {
namespace api2 {

OutputSwitch::OutputSwitch(ComId& comId)
    : _comId(comId)
{
}

void OutputSwitch::select(unsigned int number, unsigned int count, const char* text)
{
    // With a count of 2, numbers 0 and 1 pass and 2 throws before anything is changed.
    if (number >= count)
        throw KorvellaException(text);
    QMutexLocker lock(&_mutex);
    _number = static_cast<int>(number);
}

void OutputSwitch::setComId(const ComId& id)
{
    QMutexLocker lock(&_mutex);
    _comId = id;
}

void OutputSwitch::send(Command command, bool on)
{
    // Held across the command, so a concurrent select or setComId waits until the call has
    // returned.
    QMutexLocker lock(&_mutex);
    (WorkerThread::instance(_comId)->*command)(static_cast<unsigned int>(_number), on);
}

QVector<bool> positiveStates(const int* values, unsigned int size)
{
    QVector<bool> states;
    states.reserve(static_cast<int>(size));
    for (unsigned int i = 0; i < size; ++i)
        states.append(values[i] > 0);
    return states;
}

} // namespace api2
} // namespace korvella
} // namespace tiv
