#include "tivtest_qmlwarnings.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQmlError>
#include <QTest>
#include <QThread>

#include <algorithm>

namespace {

QtMessageHandler previousHandler = nullptr;

void fail(const QString &line)
{
    QTest::qFail(qPrintable(QStringLiteral("QML warning: ") + line), __FILE__, __LINE__);
}

void failOnWarningMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    previousHandler(type, context, message);
    if (type != QtWarningMsg && type != QtCriticalMsg)
        return;
    if (!tivtest::failsTest(message))
        return;
    // The test's results live in the main thread.
    if (QThread::currentThread() == qApp->thread())
        fail(message);
    else
        QMetaObject::invokeMethod(qApp, [message] { fail(message); }, Qt::QueuedConnection);
}

} // namespace

namespace tivtest {

const std::vector<AcceptedQmlWarning> &acceptedQmlWarnings()
{
    // Each entry names the part of the line it accepts and why, as {"QML Image: ...", "the reason"}. Every
    // warning the interface gives today is a fault to mend, so none is accepted.
    static const std::vector<AcceptedQmlWarning> accepted{};
    return accepted;
}

bool failsTest(const QString &line)
{
    if (!line.startsWith(QLatin1String("qrc:")) && !line.startsWith(QLatin1String("file:")))
        return false;
    const auto &accepted = acceptedQmlWarnings();
    return std::none_of(accepted.cbegin(), accepted.cend(), [&](const AcceptedQmlWarning &warning) {
        return line.contains(QLatin1String(warning.part));
    });
}

void failOnQmlWarnings(QQmlEngine &engine)
{
    // The message handler is no place for this: Qt's test logger takes it over while the test cases run.
    QObject::connect(&engine, &QQmlEngine::warnings, &engine, [](const QList<QQmlError> &warnings) {
        for (const QQmlError &warning : warnings) {
            const QString line = warning.toString();
            if (failsTest(line))
                fail(line);
        }
    });
}

void failOnQmlWarningMessages()
{
    if (!previousHandler)
        previousHandler = qInstallMessageHandler(failOnWarningMessage);
}

} // namespace tivtest
