#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <exception>

namespace tiv {
namespace rpc {

/// Result code of every transport operation; travels as 16 bits in remote-call responses.
enum ErrorCode {
    NoError = 0,
    NoConnection = 1,
    NoRPCServer = 2,
    IncompatibleServer = 3,
    UnsupportedFunction = 4,
    ExecutionCancelled = 5,
    ExecutionTimeout = 6,
    WrongDataFormat = 7,
    NoSuchTopic = 8,
    ImproperTopicName = 9,
    TopicAlreadyExists = 10,
    AccessDenied = 11,
    ImproperFunctionName = 12,
    LocalTopicNullData = 13,
    // Used by the server internally; they have no text of their own.
    HttpGetNotFound = 100,
    HttpGetRedirect = 102,
    LocalTopicNoSegment = 103
};

/// The transport's only exception: a result code plus an optional detail (topic, channel or function).
class Exception : public std::exception
{
public:
    // The meta-type system needs a default value; 103 marks it as "never set".
    Exception();
    Exception(ErrorCode code, const QString &detail = QString());
    ~Exception() override;

    ErrorCode errorCode() const { return m_errorCode; }
    QString detail() const { return m_detail; }

    static QString messageFromErrorCode(ErrorCode code);
    QString getMessage() const;

    // Refills the Latin-1 message bytes on every call; the pointer lives until the next call.
    const char *what() const noexcept override;

private:
    ErrorCode m_errorCode;
    mutable QByteArray m_message;
    QString m_detail;
};

} // namespace rpc
} // namespace tiv

Q_DECLARE_METATYPE(tiv::rpc::ErrorCode)
Q_DECLARE_METATYPE(tiv::rpc::Exception)
