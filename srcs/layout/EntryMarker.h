#pragma once

#include "ShownContentItem.h"

#include <QMatrix4x4>
#include <QString>

class EntryMarkerLayer;

/// The map item of one hall-layout entry, drawn from scene-graph nodes with the pictures that all markers of the
/// window share: cheap enough that a document of thousands of entries gets its items in a few frames. What only
/// shows while an entry is selected or edited (selection mark, handle) is left to the interface.
class EntryMarker : public ShownContentItem
{
    Q_OBJECT
    Q_PROPERTY(bool poseManipulationEnabled READ poseManipulationEnabled WRITE setPoseManipulationEnabled NOTIFY
                   poseManipulationEnabledChanged)
    /// The id label as the map draws it; empty while the entry shows none.
    Q_PROPERTY(QString label READ label NOTIFY labelChanged)
public:
    /// Made in the layer for `entry`; the entry's removal calls entryRemoved().
    EntryMarker(EntryMarkerLayer& layer, QObject* entry);

    bool poseManipulationEnabled() const { return m_poseManipulationEnabled; }
    void setPoseManipulationEnabled(bool enabled);
    QString label() const { return m_label; }
    /// The entry that the marker was made for, as the layer files it; never dereferenced, it may be going.
    const QObject* entryKey() const { return m_entryKey; }

    /// The rectangle that the drawn label covers, in the coordinates of `item` (the window's with null).
    Q_INVOKABLE QRectF labelRectIn(QQuickItem* item) const;

    /// Follows a change of the layer's turn or animation frame: drawn again now if shown, else when next shown.
    void layerChanged();
    /// Answers clicks, or lets them through to the map.
    void setClickable(bool clickable);

signals:
    void poseManipulationEnabledChanged();
    void labelChanged();

protected:
    EntryMarkerLayer& layer() const { return m_layer; }
    void setLabel(const QString& label);
    /// Where the label's top left corner lies, from the item's centre in the upright frame.
    virtual QPointF labelPosition(QSizeF size) const = 0;

    /// The turn about `point` (item coordinates) that stands what is drawn under it upright in the window.
    QMatrix4x4 upright(QPointF point) const;
    /// Appends the label's characters to `parent`, which is upright about the item's centre.
    void appendLabel(QSGNode* parent) const;
    /// Hides or shows the marker by whether it reaches into the window.
    void cull();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    /// The entry is going: the marker stops showing it and leaves the layer.
    virtual void entryRemoved();
    friend class EntryMarkerLayer;

private:
    EntryMarkerLayer& m_layer;
    const QObject* const m_entryKey;
    bool m_poseManipulationEnabled = false;
    QString m_label;
};
