#pragma once

#include "Path.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QVariant>

/// Every path of the hall layout by id: filled from the fleet server's path-network document, edited in place
/// by the path editor, and sent back as a document on accept.
class PathNetwork : public QObject
{
    Q_OBJECT
public:
    /// The first network made becomes the process-wide instance.
    explicit PathNetwork(QObject* parent = nullptr);
    ~PathNetwork() override;

    static PathNetwork* _impl;
    /// Most paths, and most path nodes, taken from one document; the paths beyond are dropped. The navigation
    /// areas of the document are held to the same number of areas and of vertices.
    static const int maxDocumentNodes;
    /// Deepest nesting of elements read from a peer's path-network document; the format itself needs six.
    static const int maxDocumentDepth;

    Q_INVOKABLE QVariantList network() const;
    Q_INVOKABLE void rejectChanges();
    Q_INVOKABLE void acceptChanges();
    Q_INVOKABLE void addNode(double x, double y);
    Q_INVOKABLE void rejectNewPath();
    Q_INVOKABLE void acceptNewPath();
    Q_INVOKABLE void removePath(int id);
    Q_INVOKABLE int newPathCount() const;
    Q_INVOKABLE QList<QObject*> findPathNodesAt(QPointF p) const;
    Q_INVOKABLE QList<QObject*> pathEndNodesAtPosition(QPointF p) const;
    Q_INVOKABLE bool joinPathesAtNode(PathNode* node);
    Q_INVOKABLE bool splitPathAtNode(PathNode* node);

    void setNetwork(const QByteArray& bytes);
    QByteArray save();
    int uniquePathId() const;
    void addPath(Path* path);
    void clear();
    bool isEqual(const QMap<int, Path*>& other) const;
    void printNetwork(const QString& title, const QMap<int, Path*>& paths) const;
    const QMap<int, Path*>& paths() const { return m_paths; }
    /// Parses a path-network document; false for bytes that are no well-formed XML, that nest elements deeper
    /// than maxDocumentDepth or that carry a DOCTYPE, whose entities a peer could use to blow the document up.
    static bool parseDocument(const QByteArray& bytes, QDomDocument& document);

signals:
    void networkChanged();
    void pathChanged(QVariant path);
    void newPathChanged();

private:
    /// Whether the bytes are well-formed XML without a DOCTYPE and within maxDocumentDepth, read without recursion.
    static bool isShallowAndPlain(const QByteArray& bytes);
    Path* newPath() const;
    /// The `node` elements that Path::load would read from a `path` element.
    static int nodeElementCount(const QDomElement& path);
    /// The paths of a parsed document by id, within the limits.
    QMap<int, Path*> readPaths(const QDomDocument& document) const;
    /// Parses the bytes and makes the network the one they describe; the bytes become the last document.
    void apply(const QByteArray& bytes);
    /// Makes the live network the parsed one: paths with an id of both keep their objects and take the parsed
    /// values, the others are deleted or filed. Takes the parsed paths over.
    void replaceBy(const QMap<int, Path*>& parsed);

    QMap<int, Path*> m_paths;
    int m_newPathId = -1;
    QByteArray m_document;
};
