/*
 * Fixes the type as TextType; the content comes later, through setData.
 */
#include "TextDebugObject.h"

TextDebugObject::TextDebugObject(const QString& key, int robotId, const QString& cs)
    : DebugObject(TextType, key, robotId, cs)
{
}
