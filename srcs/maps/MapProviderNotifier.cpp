/*
 * Takes decoded maps from the MyPlant4 signals, stores each image in MapProvider and then emits
 * the matching signal for the view. The order matters: a listener that asks the provider as soon
 * as it hears the signal must already find the new image. The geometry getters read one parameter
 * map, which a new localisation map replaces as a whole.
 */
#include "MapProviderNotifier.h"

#include "MapProvider.h"
#include "MyPlant4.h"

#include <QDebug>

MapProviderNotifier* MapProviderNotifier::_impl = nullptr;

MapProviderNotifier::MapProviderNotifier(QObject* parent)
    : QObject(parent)
{
    // The connections are made only here, so a link created later would not be picked up by this
    // object.
    if (!MyPlant4::_impl) {
        qDebug() << "MapProviderNotifier: no fleet link, maps will not arrive";
        return;
    }
    connect(MyPlant4::_impl, &MyPlant4::localisationMapChanged, this, &MapProviderNotifier::setLocalisationMap);
    connect(MyPlant4::_impl, &MyPlant4::navigationMapChanged, this, &MapProviderNotifier::setNavigationMap);
}

MapProviderNotifier::~MapProviderNotifier()
{
    qDebug() << "MapProviderNotifier::~MapProviderNotifier()";
    if (_impl == this)
        _impl = nullptr;
}

// A missing key gives 0, so until the first localisation map arrives the getters all answer 0.
double MapProviderNotifier::parameter(MapType t, const char* key) const
{
    if (t != LocalisationMap && t != NavigationMap)
        return 0;
    return m_parameters.value(QLatin1String(key)).toDouble();
}

double MapProviderNotifier::offsetx(MapType t) const { return parameter(t, "offsetx"); }
double MapProviderNotifier::offsety(MapType t) const { return parameter(t, "offsety"); }
double MapProviderNotifier::resolution(MapType t) const { return parameter(t, "resolution"); }
double MapProviderNotifier::width(MapType t) const { return parameter(t, "width"); }
double MapProviderNotifier::height(MapType t) const { return parameter(t, "height"); }

void MapProviderNotifier::setLocalisationMap(QImage image, QVariantMap parameters)
{
    if (MapProvider::_impl)
        MapProvider::_impl->setLocalisationMap(image);
    m_parameters = parameters;
    // The size comes from the decoded image and overrides a width or height among the received
    // parameters.
    m_parameters.insert(QStringLiteral("width"), image.width());
    m_parameters.insert(QStringLiteral("height"), image.height());
    emit localisationMapChanged();
}

void MapProviderNotifier::setNavigationMap(QImage image, QVariantMap)
{
    if (MapProvider::_impl)
        MapProvider::_impl->setNavigationMap(image);
    qDebug() << "navigationMapChanged";
    emit navigationMapChanged();
}

void MapProviderNotifier::emitNavEditorMapChanged()
{
    emit navEditorMapChanged();
}
