#pragma once

#include <QLoggingCategory>

/// The category of the console's debug lines. `qCDebug(debugLines)` writes the same line as `qDebug()`, but formats
/// it only when debug lines are written: for the lines written once per entry of a fleet document, the formatting
/// alone would cost more than taking the entry in.
inline const QLoggingCategory& debugLines()
{
    return *QLoggingCategory::defaultCategory();
}
