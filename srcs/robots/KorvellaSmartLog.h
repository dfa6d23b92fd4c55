#pragma once

#include "tiv_korvella_api2_SmartLog.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantMap>

class RobotCom;

/// A robot's log service: lists the robot's logs, has the robot compress one and fetches it in parts of
/// 100000 bytes into a zip file in the user's download folder, reporting through the robot link's signals.
class KorvellaSmartLog : public QObject, public tiv::korvella::api2::SmartLog
{
    Q_OBJECT
public:
    enum LogType { Master = 0, Slave = 1 };
    Q_ENUM(LogType)

    static constexpr int partSize = 100000;

    KorvellaSmartLog(const tiv::korvella::api2::ComId& id, RobotCom* robotCom, LogType type);

    void stop();
    void getLogList();
    void downloadLog(QString type, QString name);
    void getPart(int offset, int size);
    void createRequest(QJsonObject request);

    void smartLogEvent(const char* jsonData, unsigned int jsonDataSize, const char* data,
                       unsigned int dataSize) override;

private:
    void answerLogList(const QJsonObject& answer);
    void answerLog(const QJsonObject& answer, const QByteArray& data);
    void compressAnswer(const QJsonObject& answer, const QByteArray& data, QVariantMap& status);
    void partAnswer(const QByteArray& data, QVariantMap& status);
    void saveFile(QVariantMap& status);
    void endWithError(QVariantMap& status, const QString& error);
    QString targetPath(const QString& folder) const;
    static bool isPlainFileName(const QString& name);

    RobotCom* m_owner;
    LogType m_type;
    qint64 m_totalSize = 0;
    QByteArray m_fileBuffer;
    QString m_currentLogName;
};
