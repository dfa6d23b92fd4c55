/*
 * Exposes the console's view settings to QML, giving each one a property, a getter, a setter and a
 * change signal. The class declares no member that holds a value, so a short-lived instance such
 * as the one in Help::open() can read a setting as well as the shared one. Setters hand the
 * private helpers the signal to emit as a member pointer. A signal comes from the object whose
 * setter was called, so bindings on the shared instance do not hear a change made through another
 * one.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

/// The console's view settings, read from and written to the settings store on every access.
class AppSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool rotateMap READ rotateMap WRITE setRotateMap NOTIFY rotateMapChanged)
    Q_PROPERTY(double mapRotationDeg READ mapRotationDeg WRITE setMapRotationDeg NOTIFY mapRotationDegChanged)
    Q_PROPERTY(bool gridVisible READ gridVisible WRITE setGridVisible NOTIFY gridVisibleChanged)
    Q_PROPERTY(bool gridLabelsVisible READ gridLabelsVisible WRITE setGridLabelsVisible NOTIFY gridLabelsVisibleChanged)
    Q_PROPERTY(bool showJobList READ showJobList WRITE setShowJobList NOTIFY showJobListChanged)
    Q_PROPERTY(bool showDebugVis READ showDebugVis WRITE setShowDebugVis NOTIFY showDebugVisChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(bool animationsEnabled READ animationsEnabled WRITE setAnimationsEnabled NOTIFY animationsEnabledChanged)
public:
    explicit AppSettings(QObject* parent = nullptr);
    ~AppSettings() override;

    // singletonProvider() in ConsoleStartup.cpp hands this instance to the QML engine and makes it
    // first if the pointer is still null.
    static AppSettings* _impl;

    bool rotateMap() const;
    double mapRotationDeg() const;
    bool gridVisible() const;
    bool gridLabelsVisible() const;
    bool showJobList() const;
    bool showDebugVis() const;
    QString language() const;
    bool animationsEnabled() const;

    void setRotateMap(bool rotateMap);
    void setMapRotationDeg(double degrees);
    void setGridVisible(bool visible);
    void setGridLabelsVisible(bool visible);
    void setShowJobList(bool show);
    void setShowDebugVis(bool show);
    void setLanguage(QString language);
    void setAnimationsEnabled(bool enabled);

signals:
    void rotateMapChanged();
    void mapRotationDegChanged();
    void gridVisibleChanged();
    void gridLabelsVisibleChanged();
    void showJobListChanged();
    void showDebugVisChanged();
    void languageChanged();
    void animationsEnabledChanged();

private:
    // Static, so the result can depend on no state of the object.
    static QVariant read(const char* key, const QVariant& fallback);
    /// Writes and notifies when `changed` says the stored value differs from `value`.
    void write(const char* key, const QVariant& value, bool changed, void (AppSettings::*notify)());
    void writeBool(const char* key, bool value, bool current, void (AppSettings::*notify)());
};
