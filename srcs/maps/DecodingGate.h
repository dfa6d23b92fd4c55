#pragma once

#include <QMutex>
#include <QWaitCondition>

/// Where every decoder of peer images (map layers, cost-map parts, previews) passes before it decodes. Open
/// unless a test closes it, to hold the decoders and make "while a decode runs" a state rather than a race.
class DecodingGate
{
public:
    static DecodingGate& instance();

    /// Called by a decoder; returns at once while the gate is open.
    void pass();

    void close();
    void open();
    /// How many decoders wait at the closed gate.
    int waiting() const;

private:
    mutable QMutex m_mutex;
    QWaitCondition m_opened;
    bool m_closed = false;
    int m_waiting = 0;
};
