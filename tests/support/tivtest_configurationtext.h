#pragma once

#include <QByteArray>

namespace tivtest {

/// A channel configuration of `count` items, ids 0 .. count - 1 named t0, t1, ..., every third one permanent,
/// written out by hand as a server sends it.
inline QByteArray manyItemsConfiguration(int count)
{
    QByteArray text("<configuration>\n");
    for (int i = 0; i < count; ++i) {
        text += " <item id=\"" + QByteArray::number(i) + "\" name=\"t" + QByteArray::number(i) + '"';
        if (i % 3 == 0)
            text += " permanent=\"true\"";
        text += "/>\n";
    }
    return text + "</configuration>\n";
}

/// A configuration whose items are nested `depth` deep, each inside the one before: well-formed XML that the
/// format does not allow.
inline QByteArray nestedItemsConfiguration(int depth)
{
    QByteArray text("<configuration>");
    for (int i = 0; i < depth; ++i)
        text += "<item id=\"" + QByteArray::number(i) + "\" name=\"t" + QByteArray::number(i) + "\">";
    return text + QByteArray("</item>").repeated(depth) + "</configuration>\n";
}

} // namespace tivtest
