#pragma once

#include <QObject>
#include <QString>

#include <vector>

class QQmlEngine;

namespace tivtest {

/// A warning of the interface's QML that the tests accept: the part of the line that names it, and why it is
/// accepted.
struct AcceptedQmlWarning
{
    const char *part;
    const char *reason;
};

/// The QML warnings that do not fail a test; every other one does.
const std::vector<AcceptedQmlWarning> &acceptedQmlWarnings();

/// Whether `line`, a warning as the QML engine reports it ("<url>:<line>:<column>: <text>"), fails a test: it
/// comes from a qrc: or file: document and the allow-list does not name it.
bool failsTest(const QString &line);

/// Fails the running test on every warning that `engine` reports for the interface's QML or a test's QML:
/// TypeError, ReferenceError, binding loops, "Cannot ...", "Unable to ...", images that failed to load. The
/// engine's own report of each warning goes on as before.
void failOnQmlWarnings(QQmlEngine &engine);

/// The same for a Qt Test program that loads the window itself: a message handler, installed once the test
/// logger runs (from initTestCase), that fails the running test on every such line and passes every message on.
void failOnQmlWarningMessages();

/// The setup of a Qt Quick Test program that needs nothing but the warning check.
class QmlWarningsSetup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine) { failOnQmlWarnings(*engine); }
};

} // namespace tivtest
