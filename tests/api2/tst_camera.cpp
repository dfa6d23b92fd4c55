/*
 * Runs the client's Camera class against a robot peer in the same process, over a real connection
 * that the whole test class shares. The peer publishes images, descriptions, settings and
 * calibration; pumping the connection with processEvents turns what has arrived into callbacks,
 * which a recording subclass writes down as text. Tests first subscribe a fresh camera, then
 * publish, then pump until the expected text turns up. Because the peer lives as long as the
 * class, the last value of a topic outlasts the test that published it and is replayed to later
 * cameras, so the waiting helpers look for particular content where that matters.
 */
#include "api2test_support.h"

#include "tiv_korvella_api2_Camera.h"
#include "tiv_korvella_api2_KorvellaException.h"
#include "tiv_korvella_rpc_structures.h"
#include "tivtest_robotpeer.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace api2test;

namespace {

// Given both to the connection and to each TopicWatch, so that a watch looks at the subscriptions
// of this client. The two uses have to stay the same text.
const QString clientName = QStringLiteral("camera");
// How long an image may take to arrive: the sanitizer build on a loaded machine passes the default five seconds.
constexpr int arrivalTimeoutMs = 30000;

// Turns each callback into one line of text, so that a test can compare values and order at once.
// The formats matter: the expected texts in the tests are spelled to match them, down to trailing
// spaces for empty values.
class RecordingCamera : public Camera
{
public:
    using Camera::Camera;

    void imageReceivedEvent(const unsigned char* data, unsigned int dataSize, unsigned int width, unsigned int height,
                            unsigned int step) override
    {
        // A deep copy, so the bytes stay valid after the callback has returned. The image is
        // stored before its event is added; both happen in the same callback, so the waiting
        // helpers find the two together.
        images << QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(dataSize));
        events << QStringLiteral("image %1 %2 %3 %4").arg(dataSize).arg(width).arg(height).arg(step);
    }
    void capabilitiesChangedEvent(const CameraCapabilities& capabilities) override
    {
        events << "capabilities " + describe(capabilities);
    }
    void settingsChangedEvent(unsigned int width, unsigned int height, const char* format) override
    {
        events << QStringLiteral("settings %1 %2 %3").arg(width).arg(height).arg(QLatin1String(format));
    }
    void calibrationChanged(const double* values, unsigned int count) override
    {
        // With no values the joined list is empty and the event reads "calibration " with its
        // trailing space, which cameraNumbers expects after the camera was switched off.
        QStringList numbers;
        for (unsigned int i = 0; i < count; ++i)
            numbers << QString::number(values[i]);
        events << "calibration " + numbers.join(QLatin1Char(' '));
    }

    // Static, so that it serves the callback as well as a direct look at what capabilities()
    // returns. The text is the camera's name, one entry per format and size, then the flags as
    // digits, separated by spaces. An empty description has no name and no formats, which leaves
    // two spaces after the word "capabilities" in its event.
    static QString describe(const CameraCapabilities& c)
    {
        QStringList parts{QLatin1String(c.cameraName)};
        for (unsigned int i = 0; i < c.numFormats; ++i)
            parts << QStringLiteral("%1:%2x%3").arg(QLatin1String(c.formats[i].name)).arg(c.formats[i].width).arg(c.formats[i].height);
        // The order here fixes the meaning of the twelve digits. In 000010000100 the fifth digit
        // is gain and the tenth is autoFocus; inserting a flag shifts the digits behind it and
        // changes the expected texts.
        const bool flags[] = {c.brightness, c.contrast,     c.saturation, c.autoWhiteBalance, c.gain,  c.whiteBalanceTemperature,
                              c.backlightCompensation, c.autoExposure, c.exposure, c.autoFocus, c.focus, c.sharpness};
        QString bits;
        for (bool flag : flags)
            bits += flag ? QLatin1Char('1') : QLatin1Char('0');
        parts << bits;
        return parts.join(QLatin1Char(' '));
    }

    QStringList events;
    QList<QByteArray> images;
};

// A real JPEG of 8 by 8 red pixels, encoded in memory. JPEG loses detail even at quality 100, so
// the tests compare the decoded colours with thresholds instead of exact values.
QByteArray redJpeg()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 100);
    return bytes;
}

} // namespace

// Qt Test runs the slots in the order of their declaration, between initTestCase and
// cleanupTestCase. Peer and connection are made once, while each test makes its own cameras.
class TestCamera : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void undecodedImagesArriveAsSent();
    void decodedImagesFollowTheColourOrder_data();
    void decodedImagesFollowTheColourOrder();
    void onlyJpegFormatNamesAreTaken_data();
    void onlyJpegFormatNamesAreTaken();
    void aCorruptJpegKeepsThePreviousImage();
    void getImageTruncatesToTheBuffer();
    void capabilitiesSettingsAndCalibrationArrive();
    void aSecondCameraOfANumberStartsAsACopy();
    void cameraNumbers();
    void cleanupTestCase();

private:
    // Publishes camera 0's description and waits until camera has it.
    void describeCamera(RecordingCamera& camera);
    // Pumps until an image event arrived; returns it, or an empty text after the time-out.
    QString nextImage(RecordingCamera& camera);
    // Pumps until the camera reported an image of these bytes; returns its event as nextImage does. The
    // stored image of an earlier test, replayed at the subscription, may come first.
    QString imageOf(RecordingCamera& camera, const QByteArray& bytes);
    // The same for an image of this many bytes.
    QString imageSized(RecordingCamera& camera, int size);
    void subscribe(RecordingCamera& camera, int number);

    std::unique_ptr<tivtest::RobotPeer> m_peer;
    std::unique_ptr<RecordingCom> m_com;
};

// The blocking connect returns when the connection is up, so the tests can subscribe at once. This
// connection has to be the first one of the process: cameras made without an id bind themselves to
// it.
void TestCamera::initTestCase()
{
    m_peer = std::make_unique<tivtest::RobotPeer>();
    m_com = std::make_unique<RecordingCom>(clientName.toLatin1().constData());
    m_com->setAddress(m_peer->address().toLatin1().constData());
    QVERIFY(m_com->connectToServer(true));
}

void TestCamera::subscribe(RecordingCamera& camera, int number)
{
    // The watch has to exist before setComId, or the withdrawal it looks for could pass unseen.
    TopicWatch watch(m_peer->peerServer(), clientName);
    camera.setComId(m_com->id());
    // The camera subscribed when it was made, bound to the first connection; setComId withdraws that
    // subscription and makes it anew. Only the renewed one stands, whether or not the first arrives
    // while the watch looks.
    const QString image = QStringLiteral("tiv_korvella_rpc_image%1").arg(number);
    // Looks at the last withdrawal and asks for a subscription after it. For the changes +image0,
    // -image0, +image0 the positions are 1 and 2, so the renewal stands; with +image0 alone there
    // is no withdrawal, the position is -1 and the wait goes on.
    const auto renewed = [&] {
        const QStringList changes = watch.changes();
        const int withdrawn = changes.lastIndexOf(QLatin1Char('-') + image);
        return withdrawn >= 0 && changes.lastIndexOf(QLatin1Char('+') + image) > withdrawn;
    };
    QVERIFY(QTest::qWaitFor(renewed));
}

QString TestCamera::nextImage(RecordingCamera& camera)
{
    // Counted before the first pump. Callbacks run inside processEvents, so an image that was
    // published before this call is not in the count yet and still ends the wait.
    const int before = camera.images.size();
    const bool arrived = QTest::qWaitFor([&] {
        m_com->processEvents();
        return camera.images.size() > before;
    }, arrivalTimeoutMs);
    // Takes the newest event for the image's own. That holds while nothing but images is published
    // between the subscription and this call.
    return arrived ? camera.events.last() : QString();
}

QString TestCamera::imageOf(RecordingCamera& camera, const QByteArray& bytes)
{
    // Compares content, not the number of arrivals, so a replayed older image is pumped through
    // and passed over. It cannot tell a new arrival from an equal image that the camera had
    // already reported; use nextImage for that.
    const bool arrived = QTest::qWaitFor([&] {
        m_com->processEvents();
        return !camera.images.isEmpty() && camera.images.last() == bytes;
    }, arrivalTimeoutMs);
    return arrived ? camera.events.last() : QString();
}

QString TestCamera::imageSized(RecordingCamera& camera, int size)
{
    // For decoded images, whose exact bytes are not known beforehand because of the lossy
    // encoding. Their size is: 8 by 8 pixels of 4 bytes make 256.
    const bool arrived = QTest::qWaitFor([&] {
        m_com->processEvents();
        return !camera.images.isEmpty() && camera.images.last().size() == size;
    }, arrivalTimeoutMs);
    return arrived ? camera.events.last() : QString();
}

// The payload is no valid JPEG, which shows that it passes through without being decoded. The
// published 640, 480 and 1920 are not reported: an undecoded image has width and height 0, and its
// step is the byte count, here 30000.
void TestCamera::undecodedImagesArriveAsSent()
{
    RecordingCamera camera;
    // Set before subscribing, so that a replayed image is already handled this way.
    camera.setJPGDecodingEnabled(false);
    subscribe(camera, 0);
    const QByteArray jpeg(30000, 'j');
    QVERIFY(m_peer->publishImage(0, jpeg, 640, 480, 1920, QStringLiteral("jpg")));
    QCOMPARE(imageOf(camera, jpeg), QStringLiteral("image 30000 0 0 30000"));
}

void TestCamera::decodedImagesFollowTheColourOrder_data()
{
    QTest::addColumn<bool>("bgr");
    // Decoded pixels are 32 bits, in memory blue, green, red, alpha; the switch swaps red and blue.
    QTest::addColumn<int>("brightByte");
    QTest::newRow("as decoded") << false << 2;
    QTest::newRow("red and blue swapped") << true << 0;
}

// Decoding is on unless switched off, which the first check confirms. The image is published with
// zeros for its measures, so the reported ones come from the decoded picture: 8 by 8 pixels and a
// step of 8 * 4 = 32 bytes.
void TestCamera::decodedImagesFollowTheColourOrder()
{
    QFETCH(bool, bgr);
    QFETCH(int, brightByte);
    RecordingCamera camera;
    QVERIFY(camera.isJPGDecodingEnabled());
    camera.setBGREnabled(bgr);
    QCOMPARE(camera.isBGRenabled(), bgr);
    subscribe(camera, 0);
    QVERIFY(m_peer->publishImage(0, redJpeg(), 0, 0, 0, QStringLiteral("jpeg")));
    QCOMPARE(imageSized(camera, 256), QStringLiteral("image 256 8 8 32"));
    const QByteArray pixels = camera.images.last();
    // Looks at the first pixel; on failure its four bytes are printed in hexadecimal.
    QVERIFY2(quint8(pixels.at(brightByte)) > 200, pixels.toHex().left(8).constData());
    // The opposite colour byte: 2 - 2 = 0 for the row as decoded, 2 - 0 = 2 for the swapped one.
    // It has to be dark, or a white pixel would pass too.
    QVERIFY2(quint8(pixels.at(2 - brightByte)) < 50, pixels.toHex().left(8).constData());
}

// The rows pin down the test on the format name: lower-case "jpg" or "jpeg" anywhere in it is
// enough, so "xjpgx" and "image/jpeg" pass, while "JPG" does not.
void TestCamera::onlyJpegFormatNamesAreTaken_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("taken");
    QTest::newRow("jpg") << "jpg" << true;
    QTest::newRow("jpeg") << "jpeg" << true;
    QTest::newRow("letters around jpg") << "xjpgx" << true;
    QTest::newRow("image/jpeg") << "image/jpeg" << true;
    QTest::newRow("upper case") << "JPG" << false;
    QTest::newRow("png") << "png" << false;
    QTest::newRow("empty") << "" << false;
}

void TestCamera::onlyJpegFormatNamesAreTaken()
{
    QFETCH(QString, format);
    QFETCH(bool, taken);
    RecordingCamera camera;
    camera.setJPGDecodingEnabled(false);
    subscribe(camera, 0);
    // A known image comes first, so that a dropped second one leaves something definite behind.
    // The two differ in length, 5 and 6 bytes, which lets the size tell them apart as well.
    QVERIFY(m_peer->publishImage(0, "first", 0, 0, 0, QStringLiteral("jpg")));
    QCOMPARE(imageOf(camera, "first"), QStringLiteral("image 5 0 0 5"));

    QVERIFY(m_peer->publishImage(0, "second", 0, 0, 0, format));
    // A dropped image still counts as an arrival: the pump delivers the stored one again.
    QVERIFY(!nextImage(camera).isEmpty());
    QCOMPARE(camera.images.last(), taken ? QByteArray("second") : QByteArray("first"));
    unsigned int size = 0;
    // Still new, since no getImage call has fetched it. The size is that of the image the camera
    // holds, whichever of the two it is.
    QCOMPARE(camera.isNewImageAvailable(&size), true);
    QCOMPARE(size, taken ? 6u : 5u);
}

// The name "jpg" lets the bytes in, but they cannot be decoded, so the camera keeps the red
// picture and reports it once more. The last wait has to count arrivals with nextImage: imageSized
// would already be satisfied by the picture from before.
void TestCamera::aCorruptJpegKeepsThePreviousImage()
{
    RecordingCamera camera;
    subscribe(camera, 0);
    QVERIFY(m_peer->publishImage(0, redJpeg(), 0, 0, 0, QStringLiteral("jpg")));
    QCOMPARE(imageSized(camera, 256), QStringLiteral("image 256 8 8 32"));
    QVERIFY(m_peer->publishImage(0, "not a jpeg", 0, 0, 0, QStringLiteral("jpg")));
    QCOMPARE(nextImage(camera), QStringLiteral("image 256 8 8 32"));
}

void TestCamera::getImageTruncatesToTheBuffer()
{
    RecordingCamera camera;
    camera.setJPGDecodingEnabled(false);
    subscribe(camera, 0);
    const QByteArray jpeg(300, 'k');
    QVERIFY(m_peer->publishImage(0, jpeg, 0, 0, 0, QStringLiteral("jpg")));
    QCOMPARE(imageOf(camera, jpeg), QStringLiteral("image 300 0 0 300"));

    QByteArray buffer(100, '\0');
    auto* data = reinterpret_cast<unsigned char*>(buffer.data());
    // Started at 1, so that the zeros expected for width and height show that they were written.
    unsigned int width = 1, height = 1, step = 1;
    // A buffer of 100 bytes for an image of 300 gets the first 100 bytes and the result false. The
    // step still tells the full 300, from which a caller can learn the size it needs.
    QCOMPARE(camera.getImage(&data, 100, &width, &height, &step), false);
    QCOMPARE(buffer, jpeg.left(100));
    QCOMPARE((QList<unsigned int>{width, height, step}), (QList<unsigned int>{0, 0, 300}));
    unsigned int size = 0;
    // Even the truncated read counts as having fetched the image. The image itself stays, so the
    // second read below gets it whole.
    QCOMPARE(camera.isNewImageAvailable(&size), false);

    QByteArray whole(300, '\0');
    data = reinterpret_cast<unsigned char*>(whole.data());
    QCOMPARE(camera.getImage(&data, 300, &width, &height, &step), true);
    QCOMPARE(whole, jpeg);
}

// Checks that the three topics arrive as events; the stored values are left for the caller to look
// at. A camera must be subscribed to number 0 before it is passed in.
void TestCamera::describeCamera(RecordingCamera& camera)
{
    auto capabilities = QSharedPointer<tiv_korvella_rpc_camera_capabilities_t>::create();
    capabilities->cameraName->value = QStringLiteral("front");
    // Each size becomes an entry of its own, so two formats give three entries. They come out
    // ordered by format name, MJPG before YUYV, not in the order given here.
    capabilities->capabilities->value = {{"YUYV", {QSize(160, 120)}}, {"MJPG", {QSize(640, 480), QSize(320, 240)}}};
    // Control names are matched with their case: "Brightness" leaves its flag at 0, while "gain"
    // and "autoFocus" set the fifth and tenth digit. The unknown name changes nothing.
    capabilities->controls->value = {"Brightness", "gain", "autoFocus", "unknown"};
    QVERIFY(m_peer->peerServer().publish(QStringLiteral("tiv_korvella_rpc_camera0_capabilities"), capabilities));
    auto settings = QSharedPointer<tiv_korvella_rpc_camera_settings_t>::create();
    settings->width->value = 640;
    settings->height->value = 480;
    settings->format->value = QStringLiteral("MJPG");
    QVERIFY(m_peer->peerServer().publish(QStringLiteral("tiv_korvella_rpc_camera0_settings"), settings));
    QVERIFY(m_peer->peerServer().publish(
        QStringLiteral("tiv_korvella_rpc_camera0_calibration"),
        QSharedPointer<tiv::rpc::serialization::Primitive<QVector<double>>>::create(QVector<double>{1.5, 2.5, 3})));
    const QStringList expected{"capabilities front MJPG:640x480 MJPG:320x240 YUYV:160x120 000010000100",
                               "settings 640 480 MJPG", "calibration 1.5 2.5 3"};
    // Values stored by an earlier test are replayed at the subscription and may come in pumps of their
    // own, so the three are looked for in any order.
    const int before = camera.events.size();
    // Looks just at events added since the count was taken. Publishing adds none by itself, as
    // they need a pump, so the count may be taken after it.
    const auto allArrived = [&] {
        const QStringList arrived = camera.events.mid(before);
        return std::all_of(expected.cbegin(), expected.cend(), [&](const QString& e) { return arrived.contains(e); });
    };
    (void)QTest::qWaitFor([&] {
        m_com->processEvents();
        return allArrived();
    }, arrivalTimeoutMs);
    // Evaluated again instead of using the wait's result, so that a failure prints the events that
    // did come.
    QVERIFY2(allArrived(), qPrintable(camera.events.join(QLatin1String(" | "))));
}

void TestCamera::capabilitiesSettingsAndCalibrationArrive()
{
    RecordingCamera camera;
    subscribe(camera, 0);
    describeCamera(camera);
    QCOMPARE(RecordingCamera::describe(camera.capabilities()),
             QStringLiteral("front MJPG:640x480 MJPG:320x240 YUYV:160x120 000010000100"));
    // The -1 in the fourth place shows that nothing is written beyond the three values that exist.
    // The result is the number of values copied, so a limit of 1 gives 1.
    double values[4] = {0, 0, 0, -1};
    double* out = values;
    QCOMPARE(camera.calibration(&out, 4), 3u);
    QCOMPARE((QVector<double>{values[0], values[1], values[2], values[3]}), (QVector<double>{1.5, 2.5, 3, -1}));
    QCOMPARE(camera.calibration(&out, 1), 1u);
}

// The first camera has to be described before the others are made, since the copy is taken from
// it.
void TestCamera::aSecondCameraOfANumberStartsAsACopy()
{
    RecordingCamera first;
    subscribe(first, 0);
    describeCamera(first);

    // Made with the connection, it starts with the copy; its callbacks cannot reach the subclass while the
    // base is still being built, so they are shown through a later registration.
    RecordingCamera made(m_com->id());
    QCOMPARE(RecordingCamera::describe(made.capabilities()),
             QStringLiteral("front MJPG:640x480 MJPG:320x240 YUYV:160x120 000010000100"));

    RecordingCamera second(ComId::null());
    second.setComId(m_com->id());
    // No pump ran since the registration, so these callbacks come from within setComId itself. The
    // exact list also fixes their order and shows that no image event comes with the copy.
    QCOMPARE(second.events,
             (QStringList{"capabilities front MJPG:640x480 MJPG:320x240 YUYV:160x120 000010000100",
                          "calibration 1.5 2.5 3", "settings 640 480 MJPG"}));
}

// With four cameras the numbers go from 0 to 3. A number that is too high throws and leaves the
// current one in place, setting the current number again calls nothing back, and a negative number
// switches the camera off.
void TestCamera::cameraNumbers()
{
    RecordingCamera camera(m_com->id());
    QCOMPARE(Camera::numCameras(), 4);
    QString thrown;
    try {
        camera.setCameraNumber(5);
    } catch (const KorvellaException& exception) {
        thrown = QString::fromLatin1(exception.what());
    }
    QCOMPARE(thrown, QStringLiteral("camera number out of range"));
    QCOMPARE(camera.cameraNumber(), 0);

    camera.events.clear();
    camera.setCameraNumber(0);
    QCOMPARE(camera.events, QStringList());

    TopicWatch watch(m_peer->peerServer(), clientName);
    camera.setCameraNumber(-3);
    // Negative numbers are all the same to the caller: -3 reads back as -1. The events that follow
    // report emptied values directly, without a pump.
    QCOMPARE(camera.cameraNumber(), -1);
    QCOMPARE(camera.events,
             (QStringList{"capabilities  000000000000", "settings 0 0 ", "calibration "}));
    // This was the last reader of camera 0 in this test.
    QVERIFY(watch.waitFor("-tiv_korvella_rpc_image0"));

    camera.setCameraNumber(3);
    QVERIFY(watch.waitFor("+tiv_korvella_rpc_image3"));
}

void TestCamera::cleanupTestCase()
{
    // The client goes before the server it is connected to.
    m_com.reset();
    m_peer.reset();
}

// No GUI application is needed, since QImage works without a window system.
QTEST_GUILESS_MAIN(TestCamera)
#include "tst_camera.moc"
