#pragma once

#include "ImageDecompressor.h"
#include "MapDecompressor.h"
#include "RobotInfo.h"

#include "tiv_korvella_api2_Plant4.h"

#include <QImage>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariant>

/// The console's link to the fleet server: text commands and map-directory requests out; the robot table,
/// localisation mode, command responses, map directory, maps and layout documents in.
class MyPlant4 : public QObject, public tiv::korvella::api2::Plant4
{
    Q_OBJECT
    Q_PROPERTY(int myKorvellaId READ myKorvellaId NOTIFY myKorvellaIdChanged)
    Q_PROPERTY(int localizationMode READ localizationMode NOTIFY localizationModeChanged)
    Q_PROPERTY(int masterRobotId READ masterRobotId NOTIFY masterRobotIdChanged)
    Q_PROPERTY(int slamRobotId READ slamRobotId NOTIFY slamRobotIdChanged)
public:
    enum LocalizationMode { LocalizationMode_Unkown = 0, LocalizationMode_Amcl = 1, LocalizationMode_Slam = 2 };
    Q_ENUM(LocalizationMode)

    /// A robot table applies at most this many entries.
    static const int maxRobots = 1000;
    /// A map directory brings at most this many previews, far more than the maps a site keeps; the maps after
    /// them are listed without one.
    static const int maxPreviews = 256;
    /// Previews are shown 95 pixels wide and decoded to fit a square of this side: twice that, sharp on a
    /// double-density screen.
    static const int previewSide = 2 * 95;

    /// Binds to the process's first connection, which must be the fleet connection.
    MyPlant4();
    ~MyPlant4() override;

    static MyPlant4* _impl;

    int myKorvellaId() const;
    int localizationMode() const;
    int masterRobotId() const;
    int slamRobotId() const;
    /// The preview images of the last map directory, by map name.
    QMap<QString, QImage> mapPreviews() const;

    // Text commands; nothing waits for an answer.
    Q_INVOKABLE void clearAllPathNetworkNodes(int robotId);
    Q_INVOKABLE void setRobotPose(int korvellaId, double x, double y, double phi);
    Q_INVOKABLE void gotoPosition(int robotId, int posId);
    /// Refuses a name of anything but letters, digits, "_" and "-": it travels inside the command's quotes.
    Q_INVOKABLE void startMapping(int robotId, QString mapName);
    Q_INVOKABLE void stopMapping(int robotId);
    Q_INVOKABLE void abortMapping();
    Q_INVOKABLE void deleteJob(int jobId);
    Q_INVOKABLE void endTask(int robotId);
    Q_INVOKABLE void clearError(int robotId);
    Q_INVOKABLE void abortJobAndClearError(int robotId);
    Q_INVOKABLE void storeCurrentPosition(int robotId);
    Q_INVOKABLE void setPersonTrackingEnabled(int robotId, bool enable);
    Q_INVOKABLE void startPersonTracking(int robotId, double x, double y);

    // Map directory.
    Q_INVOKABLE QVariant mapList() const;
    Q_INVOKABLE int defaultMapIndex() const;
    Q_INVOKABLE QString mapName(int index) const;
    Q_INVOKABLE bool mapListContains(QString mapName) const;
    Q_INVOKABLE bool isDefaultMap(const QString& mapName) const;
    Q_INVOKABLE void setDefaultMap(int index);
    Q_INVOKABLE void deleteMap(int index);

    // Fleet callbacks, raised by the fleet connection's pump in the main thread.
    void mclayoutEvent(const char* data, unsigned int size) override;
    void mcstatusEvent(const char* data, unsigned int size) override;
    void pathnetworkEvent(const char* data, unsigned int size) override;
    void localizationModeEvent(const char* data, unsigned int size) override;
    void smartlogEvent(const char* data, unsigned int size) override;
    void smartnavigationplanEvent(const char* data, unsigned int size) override;
    void smartlocationsEvent(const char* data, unsigned int size) override;
    void smartstationsEvent(const char* data, unsigned int size) override;
    void smartrobotinfoEvent(const char* data, unsigned int size) override;
    void smartmyrobotidEvent(const char* data, unsigned int size) override;
    void smartjoblistEvent(const char* data, unsigned int size) override;
    void mapDirWithDataEvent(const char* json, unsigned int jsonSize, const char* data,
                             unsigned int dataSize) override;
    void fleetcom_responseEvent(const char* data, unsigned int size) override;
    void mapEvent(const char* data, unsigned int size, const tiv::korvella::api2::Plant4MapInfo& info) override;
    void mapPlannerEvent(const char* data, unsigned int size,
                         const tiv::korvella::api2::Plant4MapInfo& info) override;
    void mapDir_responseEvent(const char* json, unsigned int jsonSize, const char* data,
                              unsigned int dataSize) override;

signals:
    void myKorvellaIdChanged(int id);
    void localizationModeChanged(int mode);
    void masterRobotIdChanged();
    void slamRobotIdChanged();
    void smartRobotInfoChanged(QMap<int, RobotInfo> newRobotMap);
    void mapListChanged();
    void localisationMapChanged(const QImage& image, QVariantMap parameters);
    void navigationMapChanged(const QImage& image, QVariantMap parameters);

private slots:
    void on_smartRobotInfoChanged(QMap<int, RobotInfo> newRobotMap);
    void on_previewReady(QImage image, QVariantMap parameters);
    void on_previewsDecoded(QVariantMap directory);

private:
    void send(const QString& command);
    void sendMapDirRequest(const char* command, int index);
    void takeMasterRobot(const RobotInfo& info);
    void emitLocalizationSignals();
    static void handMap(MapDecompressor& decompressor, const char* data, unsigned int size,
                        const tiv::korvella::api2::Plant4MapInfo& info);

    MapDecompressor m_localisationMapDecompressor;
    MapDecompressor m_navigationMapDecompressor;
    int m_myKorvellaId = 0;
    int m_defaultMapIndex = -1;
    QStringList m_mapList;
    QMap<QString, QImage> m_mapPreviews;
    // The newest directory taken; it becomes the list above once its previews are decoded.
    QStringList m_newestMapList;
    int m_newestDefaultMapIndex = -1;
    ImageDecompressor* m_previewDecompressor;
    QMap<QString, QImage> m_decodedPreviews;
    int m_localizationMode = LocalizationMode_Unkown;
    int m_masterRobotId = -1;
    int m_slamRobotId = 0;
    bool m_slamRobotPending = false;
};
