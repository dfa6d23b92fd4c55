#pragma once

#include <QImage>
#include <QObject>
#include <QVariantMap>

/// Hands the decoded maps to the map image provider, keeps the map geometry and tells the map view to reload.
class MapProviderNotifier : public QObject
{
    Q_OBJECT
public:
    enum MapType { LocalisationMap = 0, NavigationMap = 1 };
    Q_ENUM(MapType)

    /// Connects to the fleet link, which must exist already.
    explicit MapProviderNotifier(QObject* parent = nullptr);
    ~MapProviderNotifier() override;

    static MapProviderNotifier* _impl;

    // Both map types answer from the localisation map's geometry.
    Q_INVOKABLE double offsetx(MapType t) const;
    Q_INVOKABLE double offsety(MapType t) const;
    Q_INVOKABLE double resolution(MapType t) const;
    Q_INVOKABLE double width(MapType t) const;
    Q_INVOKABLE double height(MapType t) const;

public slots:
    void setLocalisationMap(QImage image, QVariantMap parameters);
    void setNavigationMap(QImage image, QVariantMap parameters);
    void emitNavEditorMapChanged();

signals:
    void localisationMapChanged();
    void navigationMapChanged();
    void navEditorMapChanged();

private:
    double parameter(MapType t, const char* key) const;

    QVariantMap m_parameters;
};
