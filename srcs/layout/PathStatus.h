#pragma once

#include "PathStatusData.h"

#include <QMap>
#include <QObject>
#include <QVariantList>
#include <QVector>

/// The fleet server's live path layout and node status, shown by the map's path-status layer; never edited.
class PathStatus : public QObject
{
    Q_OBJECT
public:
    /// The first instance made becomes the process-wide one.
    explicit PathStatus(QObject* parent = nullptr);
    ~PathStatus() override;

    static PathStatus* _impl;

    Q_INVOKABLE QVariantList layout() const;

    void setLayout(const char* data, unsigned int length);
    void setStatus(const char* data, unsigned int length);
    void clear();

signals:
    void layoutChanged(QVariantList layout);
    /// Once per status document, with the nodes whose status it changed: one signal for thousands of nodes.
    void statusesChanged(const QVector<PathStatusData*>& nodes);

private:
    void deleteInOrderMade(const QList<PathStatusData*>& nodes);

    QMap<int, PathStatusData*> m_nodes;
};
