#pragma once

#include "DebugObject.h"

/// A text drawing: its text, position and look are all in data.
class TextDebugObject : public DebugObject
{
    Q_OBJECT
public:
    TextDebugObject(const QString& key, int robotId, const QString& cs);
};
