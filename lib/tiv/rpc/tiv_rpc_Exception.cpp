/*
 * Turns a result code into translated text and joins it with the optional detail into the message
 * that both getMessage() and what() report. The text is looked up anew on each call, so it follows
 * the translators installed at that moment.
 */
#include "tiv_rpc_Exception.h"

#include <QCoreApplication>

namespace tiv {
namespace rpc {

// Without a code set, the message is the generic "Unknown error.", as 103 has no case in
// messageFromErrorCode.
Exception::Exception()
    : m_errorCode(LocalTopicNoSegment)
{
}

Exception::Exception(ErrorCode code, const QString &detail)
    : m_errorCode(code)
    , m_detail(detail)
{
}

Exception::~Exception() = default;

QString Exception::messageFromErrorCode(ErrorCode code)
{
    const char *text = "Unknown error.";
    switch (code) {
    // The macro only marks the literal for the translation tools and yields it unchanged; the
    // lookup happens after the switch. Both must name the same context, or the translation is not
    // found.
    case NoError: text = QT_TRANSLATE_NOOP("tiv::rpc::Exception", "No error."); break;
    case NoConnection: text = QT_TRANSLATE_NOOP("tiv::rpc::Exception", "No connection to the RPC server."); break;
    case NoRPCServer: text = QT_TRANSLATE_NOOP("tiv::rpc::Exception", "The specified server is not an RPC server."); break;
    case IncompatibleServer: text = QT_TRANSLATE_NOOP("tiv::rpc::Exception", "The server is not compatible."); break;
    case UnsupportedFunction:
        text = QT_TRANSLATE_NOOP("tiv::rpc::Exception", "The specified function is not supported by the remote server.");
        break;
    case ExecutionCancelled:
        text = QT_TRANSLATE_NOOP("tiv::rpc::Exception",
                                 "The execution of the specified function was cancelled by the remote server.");
        break;
    case ExecutionTimeout: text = QT_TRANSLATE_NOOP("tiv::rpc::Exception", "Time out error during execution."); break;
    case WrongDataFormat: text = QT_TRANSLATE_NOOP("tiv::rpc::Exception", "Wrong data format."); break;
    case NoSuchTopic: text = QT_TRANSLATE_NOOP("tiv::rpc::Exception", "No such topic."); break;
    case ImproperTopicName: text = QT_TRANSLATE_NOOP("tiv::rpc::Exception", "Improper topic name."); break;
    case TopicAlreadyExists: text = QT_TRANSLATE_NOOP("tiv::rpc::Exception", "A topic with this name already exists."); break;
    case AccessDenied: text = QT_TRANSLATE_NOOP("tiv::rpc::Exception", "Access denied."); break;
    case ImproperFunctionName: text = QT_TRANSLATE_NOOP("tiv::rpc::Exception", "Improper function name."); break;
    case LocalTopicNullData: text = QT_TRANSLATE_NOOP("tiv::rpc::Exception", "Null data in local shared mem segment"); break;
    // Codes 100, 102 and 103 end here, as does a number outside the enumeration that was cast to
    // ErrorCode.
    default: text = QT_TRANSLATE_NOOP("tiv::rpc::Exception", "Unknown error."); break;
    }
    return QCoreApplication::translate("tiv::rpc::Exception", text);
}

QString Exception::getMessage() const
{
    const QString message = messageFromErrorCode(m_errorCode);
    if (m_detail.isEmpty())
        return message;
    // NoSuchTopic with the detail "speed" gives "No such topic. : speed" when no translation is
    // installed.
    return message + QLatin1String(" : ") + m_detail;
}

const char *Exception::what() const noexcept
{
    // The bytes are kept in a member because the returned pointer must outlive this call. As a
    // const call thus writes to the object, two threads must not call it on the same exception at
    // once.
    m_message = getMessage().toLatin1();
    return m_message.constData();
}

} // namespace rpc
} // namespace tiv
