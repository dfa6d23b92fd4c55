/*
 * Talks to a robot's log service in JSON requests and collects the answers, which arrive
 * separately through smartLogEvent. A download is a chain driven by those answers: downloadLog
 * asks for compression, the "finished" answer gives the size and asks for the first part, and each
 * part asks for the next until the buffer holds the whole file and is saved. m_currentLogName
 * marks the download in progress; while it is empty, download answers are dropped. Every accepted
 * download answer is passed on to the owner as a status map, extended here with progress, file
 * name or error.
 */
#include "KorvellaSmartLog.h"

#include "PeerJson.h"
#include "RobotCom.h"

#include "tiv_korvella_api2_KorvellaException.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Larger archives are refused: the whole file is held in one byte array.
constexpr qint64 maxFileSize = qint64(2) * 1024 * 1024 * 1024;
// What one byte array can hold, with room for its header.
constexpr qint64 maxBufferSize = std::numeric_limits<int>::max() - 4096;

// Cuts text from the robot at its first zero byte, so "adding a.txt\0xyz" becomes "adding a.txt";
// bytes without a zero are taken whole.
QString latin1UpToZero(const QByteArray& bytes)
{
    const int zero = bytes.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero));
}

} // namespace

KorvellaSmartLog::KorvellaSmartLog(const tiv::korvella::api2::ComId& id, RobotCom* robotCom, LogType type)
    : QObject(nullptr)
    , tiv::korvella::api2::SmartLog(id)
    , m_owner(robotCom)
    , m_type(type)
{
}

void KorvellaSmartLog::stop()
{
    createRequest(QJsonObject{{QStringLiteral("COMMAND"), QStringLiteral("stop")}});
}

void KorvellaSmartLog::getLogList()
{
    createRequest(QJsonObject{{QStringLiteral("COMMAND"), QStringLiteral("getloglist")}});
}

// Starts a download by resetting the state that the answers build on. A refused name returns
// before that reset, so a download already running keeps its name, size and buffer.
void KorvellaSmartLog::downloadLog(QString type, QString name)
{
    // The log's name becomes a file name in the download folder: anything but a plain name is refused.
    if (!isPlainFileName(name)) {
        const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::DownloadLocation);
        const QString folder = folders.isEmpty() ? QString() : folders.first();
        qDebug().noquote().nospace() << "KorvellaSmartLog::downloadLog refuses the log name " << name;
        emit m_owner->downloadLogStatusChanged(QVariantMap{
            {QStringLiteral("ERROR"), QStringLiteral("Error writing %1").arg(QStringLiteral("%1/%2.zip").arg(folder, name))}});
        return;
    }
    // Set before the request goes out, since answerLog compares each answer's NAME with it.
    m_currentLogName = name;
    m_totalSize = 0;
    m_fileBuffer.clear();
    createRequest(QJsonObject{{QStringLiteral("COMMAND"), QStringLiteral("getlog")},
                              {QStringLiteral("NAME"), name},
                              {QStringLiteral("TYPE"), type},
                              {QStringLiteral("ACTION"), QStringLiteral("compress")}});
}

// Asks for one slice of the compressed log named by m_currentLogName, which must still be set; the
// bytes come back through smartLogEvent and end in partAnswer.
void KorvellaSmartLog::getPart(int offset, int size)
{
    createRequest(QJsonObject{{QStringLiteral("COMMAND"), QStringLiteral("getlog")},
                              {QStringLiteral("NAME"), m_currentLogName},
                              {QStringLiteral("ACTION"), QStringLiteral("part")},
                              {QStringLiteral("OFFSET"), offset},
                              {QStringLiteral("SIZE"), size}});
}

// All requests leave through here. A KorvellaException from sending is caught and logged, so
// callers go on as if the request had been sent and learn nothing from the return.
void KorvellaSmartLog::createRequest(QJsonObject request)
{
    const QByteArray text = QJsonDocument(request).toJson(QJsonDocument::Indented);
    qDebug().noquote().nospace() << "KorvellaSmartLog::createRequest  " << text;
    try {
        sendRequest(text.constData(), unsigned(text.size()));
    } catch (const tiv::korvella::api2::KorvellaException& e) {
        qDebug().noquote().nospace() << "KorvellaSmartLog::createRequest " << e.what();
    }
}

// Entry point for the robot's answers: the JSON says what is answered, the second buffer carries
// raw bytes such as a file part. Empty or unparsable JSON is dropped, and valid JSON that is no
// object gives an empty answer that matches neither response.
void KorvellaSmartLog::smartLogEvent(const char* jsonData, unsigned int jsonDataSize, const char* data,
                                     unsigned int dataSize)
{
    qDebug().noquote().nospace() << "smartLogEvent";
    if (jsonDataSize == 0)
        return;
    const QByteArray json(jsonData, int(jsonDataSize));
    qDebug().noquote().nospace() << json;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return;
    const QJsonObject answer = document.object();
    const QString response = answer.value(QStringLiteral("RESPONSE")).toString();
    // The binary data is copied into its own array here, so what follows does not depend on the
    // caller's buffer.
    if (response == QLatin1String("getloglist"))
        answerLogList(answer);
    else if (response == QLatin1String("getlog"))
        answerLog(answer, QByteArray(data, int(dataSize)));
}

// Passes each entry on with all its own fields plus two derived ones, DATE and NUMCRASHES.
void KorvellaSmartLog::answerLogList(const QJsonObject& answer)
{
    QVariantList logs;
    const QJsonArray entries = PeerJson::capped(answer.value(QStringLiteral("LOGS")).toArray(), "log list");
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        QVariantMap log = entry.toVariantMap();
        // A log's name is read as its start in seconds since 1970; a name that is no number gives
        // 0 and so shows the epoch's date in local time.
        const qint64 seconds = entry.value(QStringLiteral("NAME")).toString().toULongLong();
        log.insert(QStringLiteral("DATE"),
                   QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")));
        log.insert(QStringLiteral("NUMCRASHES"), entry.value(QStringLiteral("CRASHES")).toArray().size());
        logs.append(log);
    }
    emit m_owner->logListChanged(logs);
}

void KorvellaSmartLog::answerLog(const QJsonObject& answer, const QByteArray& data)
{
    // Only answers about the log being downloaded count; a robot cannot redirect the transfer to another name.
    if (m_currentLogName.isEmpty() || answer.value(QStringLiteral("NAME")).toString() != m_currentLogName)
        return;
    const QString action = answer.value(QStringLiteral("ACTION")).toString().toLower();
    // The status starts as a copy of the answer, so the owner also sees the robot's own fields
    // beside those the handlers add.
    QVariantMap status = answer.toVariantMap();
    if (action == QLatin1String("compress"))
        compressAnswer(answer, data, status);
    else if (action == QLatin1String("part"))
        partAnswer(data, status);
    emit m_owner->downloadLogStatusChanged(status);
}

// Follows the robot while it packs the log. Progress stays 0 throughout, because it measures the
// transfer, which begins only after "finished".
void KorvellaSmartLog::compressAnswer(const QJsonObject& answer, const QByteArray& data, QVariantMap& status)
{
    status.insert(QStringLiteral("DOWNLOADPROGRESS"), 0);
    const QString state = answer.value(QStringLiteral("STATUS")).toString();
    if (state == QLatin1String("finished")) {
        const qint64 size = PeerJson::offsetOrSize(answer.value(QStringLiteral("FILESIZE")));
        // The size is checked before it is stored, as partAnswer uses it to decide when the file
        // is complete.
        if (size < 0 || size > maxFileSize) {
            endWithError(status, QStringLiteral("Invalid file size %1").arg(size));
            return;
        }
        m_totalSize = size;
        m_fileBuffer.clear();
        getPart(0, partSize);
    } else if (state == QLatin1String("compressing")) {
        // Whatever precedes "adding" in the packer's output is dropped; output without that word
        // leaves LASTADDED out.
        const int adding = data.indexOf("adding");
        if (adding >= 0)
            status.insert(QStringLiteral("LASTADDED"), latin1UpToZero(data.mid(adding)));
    } else if (state == QLatin1String("stackwalk")) {
        if (!data.isEmpty())
            status.insert(QStringLiteral("LASTADDED"), latin1UpToZero(data));
    }
}

// Appends one part and either asks for the next or saves. For 250000 bytes the requests start at
// 0, 100000 and 200000, and the reported progress is 0.4, 0.8 and 1.0.
void KorvellaSmartLog::partAnswer(const QByteArray& data, QVariantMap& status)
{
    const bool missing = m_fileBuffer.size() < m_totalSize;
    // An empty part while bytes are still missing would make the same offset be requested again
    // without end, so it ends the download. A log of size 0 passes and is saved as an empty file.
    if (missing && data.isEmpty()) {
        endWithError(status, QStringLiteral("Empty part at offset %1").arg(m_fileBuffer.size()));
        return;
    }
    // Added in 64 bits, since the sum of two int sizes could overflow before the comparison.
    if (qint64(m_fileBuffer.size()) + data.size() > maxBufferSize) {
        endWithError(status, QStringLiteral("Log too large"));
        return;
    }
    m_fileBuffer.append(data);
    status.insert(QStringLiteral("DOWNLOADPROGRESS"),
                  m_totalSize == 0 ? 1.0 : qMin(1.0, double(m_fileBuffer.size()) / double(m_totalSize)));
    if (m_fileBuffer.size() < m_totalSize) {
        // The next offset is the number of bytes held, so a part shorter than partSize leaves no
        // gap.
        getPart(m_fileBuffer.size(), partSize);
        return;
    }
    saveFile(status);
    // Cleared only after saveFile, which builds the path from this name; from here on further
    // answers for this log are ignored.
    m_currentLogName.clear();
}

void KorvellaSmartLog::saveFile(QVariantMap& status)
{
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::DownloadLocation);
    if (folders.isEmpty()) {
        qDebug().noquote().nospace() << "No download dirs in this system";
        return;
    }
    const QString path = targetPath(folders.first());
    QSaveFile file(path);
    // The steps run in order and stop at the first failure. QSaveFile writes to a temporary file
    // until commit(), so a failed or short write leaves an existing file of that name untouched.
    const bool written = QDir().mkpath(folders.first()) && file.open(QIODevice::WriteOnly)
                         && file.write(m_fileBuffer) == m_fileBuffer.size() && file.commit();
    if (!written) {
        status.insert(QStringLiteral("ERROR"), QStringLiteral("Error writing %1").arg(path));
        qDebug().noquote().nospace() << "Error writing log file";
        return;
    }
    status.insert(QStringLiteral("FILENAME"), path);
}

// Puts the error into the status, which answerLog then emits, and forgets the download. With the
// name empty, late answers for it are dropped.
void KorvellaSmartLog::endWithError(QVariantMap& status, const QString& error)
{
    qDebug().noquote().nospace() << "KorvellaSmartLog: " << error;
    status.insert(QStringLiteral("ERROR"), error);
    m_currentLogName.clear();
    m_totalSize = 0;
    m_fileBuffer.clear();
}

QString KorvellaSmartLog::targetPath(const QString& folder) const
{
    return QStringLiteral("%1/%2.zip").arg(folder, m_currentLogName);
}

// Accepts names such as "1700000000" and refuses the empty name, "..", ".hidden", "a/b", "a\b" and
// names with control characters, so that the path built from it stays directly in the download
// folder.
bool KorvellaSmartLog::isPlainFileName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}
