#pragma once

#include "Path.h"
#include "PathNetworkDocument.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QVariant>

#include <memory>

class PathNetworkLoader;

/// Every path of the hall layout by id: filled from the fleet server's path-network document, edited in place
/// by the path editor, and sent back as a document on accept. A large document is read off the main thread; only
/// the newest document that came is applied, and only what it changes is touched.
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

    /// Takes a broadcast: applied at once when it is small, else once it is read, unless a newer one came meanwhile.
    void setNetwork(const QByteArray& bytes);
    QByteArray save();
    int uniquePathId() const;
    void addPath(Path* path);
    void clear();
    const QMap<int, Path*>& paths() const { return m_paths; }

signals:
    void networkChanged();
    void pathChanged(QVariant path);
    void newPathChanged();

private:
    using Records = QMap<int, const PathRecord*>;

    Path* newPath() const;
    void documentRead(const QByteArray& bytes, const std::shared_ptr<const PathNetworkDocument>& document);
    /// Makes the network the one the document describes; the bytes become the last document.
    void apply(const QByteArray& bytes, std::shared_ptr<const PathNetworkDocument> document);
    bool isEqual(const Records& parsed) const;
    /// Makes the live network the parsed one: paths with an id of both keep their objects and take the parsed
    /// values, which their own signals tell; the others are deleted or made. Whether paths came or went, which
    /// networkChanged tells the views: a rebroadcast that only moves nodes costs them no walk over the network.
    bool replaceBy(const Records& parsed);

    QMap<int, Path*> m_paths;
    int m_newPathId = -1;
    QByteArray m_document;
    /// The records of m_document, which a reject goes back to.
    std::shared_ptr<const PathNetworkDocument> m_records;
    std::shared_ptr<PathNetworkLoader> m_loader;
    /// The newest broadcast while it is being read.
    QByteArray m_waiting;
};
