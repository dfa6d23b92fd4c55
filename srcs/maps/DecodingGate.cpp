/*
 * One process-wide gate whose flag and waiter count share a mutex, so closing, opening and
 * counting never interleave.
 */
#include "DecodingGate.h"

#include <QMutexLocker>

DecodingGate& DecodingGate::instance()
{
    static DecodingGate gate;
    return gate;
}

void DecodingGate::pass()
{
    QMutexLocker lock(&m_mutex);
    if (!m_closed)
        return;
    ++m_waiting;
    // Rechecked after each wakeup: a wait can end while the gate is closed again.
    while (m_closed)
        m_opened.wait(&m_mutex);
    --m_waiting;
}

void DecodingGate::close()
{
    QMutexLocker lock(&m_mutex);
    m_closed = true;
}

void DecodingGate::open()
{
    QMutexLocker lock(&m_mutex);
    m_closed = false;
    m_opened.wakeAll();
}

int DecodingGate::waiting() const
{
    QMutexLocker lock(&m_mutex);
    return m_waiting;
}
