#pragma once

#include <QString>

/// One row of the log model: the message and the context line written above it in the log file.
struct LogMessage
{
    QString message;
    QString detail;
};
