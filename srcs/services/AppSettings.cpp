/*
 * Keeps the user's settings in QSettings without a copy in memory: each getter reads the store
 * with its own default, and each setter compares against that getter, then stores and notifies
 * only on a difference. A getter and its setter must use the same key text, or the setter would
 * compare with one entry and write another.
 */
#include "AppSettings.h"

#include <QSettings>

#include <cmath>

AppSettings* AppSettings::_impl = nullptr;

namespace {
// Rotations closer than this count as the same setting.
const double rotationTolerance = 0.01;
}

AppSettings::AppSettings(QObject* parent)
    : QObject(parent)
{
}

AppSettings::~AppSettings()
{
    if (_impl == this)
        _impl = nullptr;
}

QVariant AppSettings::read(const char* key, const QVariant& fallback)
{
    // The fallback is returned but not stored, so an unset key follows the default in the code.
    return QSettings().value(QLatin1String(key), fallback);
}

void AppSettings::write(const char* key, const QVariant& value, bool changed, void (AppSettings::*notify)())
{
    // The caller works this out before the call, while the store still holds the old value.
    if (!changed)
        return;
    QSettings().setValue(QLatin1String(key), value);
    // Sent after storing, so a receiver that calls the getter reads the new value.
    emit(this->*notify)();
}

void AppSettings::writeBool(const char* key, bool value, bool current, void (AppSettings::*notify)())
{
    write(key, value, value != current, notify);
}

bool AppSettings::rotateMap() const { return read("rotateMap", false).toBool(); }
double AppSettings::mapRotationDeg() const { return read("mapRotationDeg", 0.0).toDouble(); }
bool AppSettings::gridVisible() const { return read("gridVisible", false).toBool(); }
bool AppSettings::gridLabelsVisible() const { return read("gridLabelsVisible", false).toBool(); }
// With nothing stored, setting this to true equals the default, so nothing is written or
// signalled.
bool AppSettings::showJobList() const { return read("showJobList", true).toBool(); }
bool AppSettings::showDebugVis() const { return read("showDebugVis", false).toBool(); }
QString AppSettings::language() const { return read("language", QStringLiteral("en")).toString(); }
bool AppSettings::animationsEnabled() const { return read("animationsEnabled", false).toBool(); }

void AppSettings::setRotateMap(bool rotateMap)
{
    // The parameter hides the getter of the same name, hence this->.
    writeBool("rotateMap", rotateMap, this->rotateMap(), &AppSettings::rotateMapChanged);
}

void AppSettings::setMapRotationDeg(double degrees)
{
    // With 90.0 stored, 90.005 is ignored and 90.02 is written. Small steps still add up, since
    // each is compared with the stored value.
    write("mapRotationDeg", degrees, std::fabs(degrees - mapRotationDeg()) > rotationTolerance,
          &AppSettings::mapRotationDegChanged);
}

void AppSettings::setGridVisible(bool visible)
{
    writeBool("gridVisible", visible, gridVisible(), &AppSettings::gridVisibleChanged);
}

void AppSettings::setGridLabelsVisible(bool visible)
{
    writeBool("gridLabelsVisible", visible, gridLabelsVisible(), &AppSettings::gridLabelsVisibleChanged);
}

void AppSettings::setShowJobList(bool show)
{
    writeBool("showJobList", show, showJobList(), &AppSettings::showJobListChanged);
}

void AppSettings::setShowDebugVis(bool show)
{
    writeBool("showDebugVis", show, showDebugVis(), &AppSettings::showDebugVisChanged);
}

void AppSettings::setLanguage(QString language)
{
    write("language", language, language != this->language(), &AppSettings::languageChanged);
}

void AppSettings::setAnimationsEnabled(bool enabled)
{
    writeBool("animationsEnabled", enabled, animationsEnabled(), &AppSettings::animationsEnabledChanged);
}
