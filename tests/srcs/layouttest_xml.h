#pragma once

// XML documents compared as parsed trees: element names, attributes (order free) and texts.

#include <QDomDocument>
#include <QStringList>

namespace layouttest {

inline QString canonical(const QDomNode& node)
{
    if (node.isText())
        return QLatin1Char('\'') + node.nodeValue() + QLatin1Char('\'');
    const QDomElement element = node.toElement();
    QStringList attributes;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i)
        attributes << map.item(i).nodeName() + QLatin1Char('=') + map.item(i).nodeValue();
    attributes.sort();
    QStringList children;
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
        children << canonical(child);
    return element.tagName() + QLatin1Char('[') + attributes.join(QLatin1Char(',')) + QStringLiteral("]{")
        + children.join(QLatin1Char(' ')) + QLatin1Char('}');
}

/// The parsed tree of a document as one line, or "unparsable".
inline QString tree(const QByteArray& xml)
{
    QDomDocument document;
    if (!document.setContent(xml))
        return QStringLiteral("unparsable");
    return canonical(document.documentElement());
}

} // namespace layouttest
