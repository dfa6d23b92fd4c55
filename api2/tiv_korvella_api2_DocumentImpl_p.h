#pragma once

// The hidden half shared by the JSON-with-data devices: stored documents handed on as pointers and sizes.

#include "tiv_korvella_api2_Device_p.h"

#include <QByteArray>

namespace tiv {
namespace korvella {
namespace api2 {

/// A reader that keeps the latest JSON document with its data part for each of its Count topics.
template<typename Public, typename Reader, int Count = 1>
class DocumentImpl : public DeviceImpl<Public, Reader>
{
public:
    using DeviceImpl<Public, Reader>::DeviceImpl;

protected:
    using Callback = void (Public::*)(const char* jsonData, unsigned int jsonDataSize, const char* data,
                                      unsigned int dataSize);

    /// Shares the received bytes; the latest document wins.
    void storeDocument(int topic, const QByteArray& jsonData, const QByteArray& data)
    {
        QMutexLocker lock(&this->_guard);
        _documents[topic] = {jsonData, data};
    }

    /// The pointers point into the stored bytes, valid during the call.
    void raiseDocument(int topic, Callback callback)
    {
        QMutexLocker lock(&this->_guard);
        const Document& document = _documents[topic];
        (this->_device->*callback)(document.jsonData.constData(), static_cast<unsigned int>(document.jsonData.size()),
                                   document.data.constData(), static_cast<unsigned int>(document.data.size()));
    }

private:
    struct Document
    {
        QByteArray jsonData;
        QByteArray data;
    };
    Document _documents[Count];
};

/// A copy of size bytes at data; no pointer or no bytes give an empty (null) part, as the fleet requests send.
inline QByteArray documentPart(const char* data, unsigned int size)
{
    return data && size ? QByteArray(data, static_cast<int>(size)) : QByteArray();
}

/// Sends one JSON-with-data message on the given topic number of the device's connection: both parts are
/// copied before the call returns.
inline void sendDocument(WorkerThread& worker, int topic, const char* jsonData, unsigned int jsonDataSize,
                         const char* data, unsigned int dataSize)
{
    worker.set_json_message_with_data(topic, documentPart(jsonData, jsonDataSize), documentPart(data, dataSize));
}

} // namespace api2
} // namespace korvella
} // namespace tiv
