#pragma once

#include "PeerImageReader.h"
#include "tiv_korvella_api2_SmartNavigationPlanner.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QVariantMap>

class ImageDecompressor;
class RobotCom;

/// Turns a robot's navigation plan and its cost-map stream into application data for the robot link: the plan
/// as a list of points, the cost map as one image assembled from image parts decoded off the main thread.
class KorvellaSmartNavigationPlanner : public QObject, public tiv::korvella::api2::SmartNavigationPlanner
{
    Q_OBJECT
public:
    /// A cost-map message takes at most this many parts: a robot sends a cost image and its mask, and a few
    /// more leave room for kinds it may add.
    static const int maxParts = 16;
    /// ...and decodes at most this many pixels in all: a cost image and its mask, both of the largest size.
    static constexpr qint64 maxPixels = 2 * qint64(PeerImageReader::maxImageSide) * PeerImageReader::maxImageSide;

    KorvellaSmartNavigationPlanner(const tiv::korvella::api2::ComId& id, RobotCom* robotCom);

    void smartNavigationPlannerEvent(const char* jsonData, unsigned int jsonDataSize, const char* data,
                                     unsigned int dataSize) override;
    void smartNavigationCostMapEvent(const char* jsonData, unsigned int jsonDataSize, const char* data,
                                     unsigned int dataSize) override;

private slots:
    void on_imageReady(QImage image, QVariantMap parameters);
    void on_eventDecoded(QVariantMap geometry);

private:
    struct DecodedPart
    {
        QImage image;
        QVariantMap parameters;
    };

    void merge(const QImage& image, const QVariantMap& parameters);
    void applyMask(const QImage& mask);

    RobotCom* m_owner;
    ImageDecompressor* m_relay;
    QImage m_costMap;
    QVariantMap m_costMapParameters;
    // The parts of the event being relayed, merged together once the event is complete.
    QList<DecodedPart> m_decodedParts;
};
