// The program's resource collections: every image the interface and the application use, with its size and
// pixel kind, and the interface's QML files, all compiled in.

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QtTest>

// The resource compiler writes these two functions without a header, so they are declared by hand.
// They must stand outside any namespace to link.
int qInitResources_images();
int qCleanupResources_images();

namespace {
// The picture test tells these apart with two questions. Alpha has an alpha channel and is not
// 8-bit indexed, Palette is indexed without alpha, and Opaque is neither.
enum class Pixels { Alpha, Opaque, Palette };
}
// Test columns travel as QVariant, which needs this declaration to hold the enum. It stands at
// global scope, after the enum and ahead of its first use in a column.
Q_DECLARE_METATYPE(Pixels)

class tst_resources : public QObject {
    Q_OBJECT

private:
    // The path doubles as the row's name in the test output. It is given without the leading
    // colon, which the test adds, so "/help" is read as ":/help". The three values are streamed in
    // the order in which the columns were added.
    static void addImage(const char* path, int width, int height, Pixels pixels)
    {
        QTest::newRow(path) << QString::fromLatin1(path) << QSize(width, height) << pixels;
    }

    // Opaque pixels in the columns [from, to) of the rows [top, bottom).
    static int opaqueIn(const QImage& image, int from, int to, int top, int bottom)
    {
        // Half-transparent pixels on smoothed edges stay out of the count: alpha 128 is not
        // counted, 129 is. An empty range gives 0, and callers keep the ranges inside the image.
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = from; x < to; ++x)
                count += qAlpha(image.pixel(x, y)) > 128;
        return count;
    }

private slots:
    void imageLoadsWithItsSizeAndPixels_data()
    {
        // Columns must exist before the first row is added, and their names must match those
        // fetched in the test.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<Pixels>("pixels");
    addImage("/acceptbutton", 400, 400, Pixels::Alpha);
    addImage("/cancelbutton", 400, 400, Pixels::Alpha);
    addImage("/help", 150, 150, Pixels::Alpha);
    addImage("/mapmanagement", 150, 150, Pixels::Alpha);
    addImage("/editnavmap", 150, 150, Pixels::Alpha);
    addImage("/editpathandpose", 150, 150, Pixels::Alpha);
    addImage("/settingsbutton", 150, 150, Pixels::Alpha);
    addImage("/korvellalistbutton", 150, 150, Pixels::Alpha);
    addImage("/joblistbutton", 150, 150, Pixels::Alpha);
    // Six square frames of 150 pixels side by side, a layout that the strip test checks again.
    addImage("/connecting", 900, 150, Pixels::Alpha);
    addImage("/connected", 150, 150, Pixels::Alpha);
    addImage("/pointer", 150, 150, Pixels::Alpha);
    addImage("/addpath", 150, 150, Pixels::Alpha);
    addImage("/addgoalpose", 150, 150, Pixels::Alpha);
    addImage("/addstation", 150, 150, Pixels::Alpha);
    addImage("/createnavarea", 150, 150, Pixels::Alpha);
    addImage("/closeverticaltoolbar", 300, 100, Pixels::Alpha);
    addImage("/findrobotfromtoolbar", 300, 100, Pixels::Alpha);
    addImage("/removepathnode", 150, 150, Pixels::Alpha);
    addImage("/removepath", 150, 150, Pixels::Alpha);
    addImage("/insertpathnode", 150, 150, Pixels::Alpha);
    addImage("/reversepath", 150, 150, Pixels::Alpha);
    addImage("/joinpathnodes", 150, 150, Pixels::Alpha);
    addImage("/splitpath", 150, 150, Pixels::Alpha);
    addImage("/oneway", 20, 200, Pixels::Alpha);
    addImage("/onewayexpress", 20, 200, Pixels::Alpha);
    // At 198 rows the two halves compared by the direction test are 99 rows each, against 100 for
    // the one-way marks.
    addImage("/twoway", 20, 198, Pixels::Alpha);
    addImage("/adjustwidth", 150, 150, Pixels::Alpha);
    addImage("/goalpose", 600, 201, Pixels::Alpha);
    addImage("/parking", 96, 160, Pixels::Alpha);
    addImage("/charging", 576, 160, Pixels::Alpha);
    addImage("/poseselector", 441, 441, Pixels::Alpha);
    addImage("/movegoalpose", 150, 150, Pixels::Alpha);
    addImage("/removeitem", 150, 150, Pixels::Alpha);
    addImage("/dockingPoseSelectionButton", 150, 152, Pixels::Alpha);
    addImage("/station_1belt", 500, 250, Pixels::Alpha);
    addImage("/station_bxs", 500, 250, Pixels::Alpha);
    addImage("/handicon", 225, 225, Pixels::Alpha);
    addImage("/explosion", 288, 72, Pixels::Alpha);
    addImage("/pencil", 150, 150, Pixels::Alpha);
    addImage("/rubber", 150, 150, Pixels::Opaque);
    addImage("/copywalls", 150, 150, Pixels::Opaque);
    addImage("/navmapfilter", 150, 150, Pixels::Palette);
    addImage("/korvella_plus", 150, 150, Pixels::Alpha);
    addImage("/korvella_minus", 150, 150, Pixels::Alpha);
    addImage("/job_plus", 150, 150, Pixels::Alpha);
    addImage("/job_minus", 150, 150, Pixels::Alpha);
    addImage("/poweroff", 50, 50, Pixels::Alpha);
    addImage("/find", 50, 50, Pixels::Alpha);
    addImage("/reject", 200, 200, Pixels::Alpha);
    // The one entry with a folder and a file suffix. The other names carry no suffix, so their
    // format has to be recognised from the content.
    addImage("/icons/download.png", 80, 80, Pixels::Alpha);
    addImage("/korvellatop", 460, 460, Pixels::Alpha);
    // A body of 45 pixels centred in 65 leaves a margin of 10 on each side for the blur.
    addImage("/robotshadow", 65, 65, Pixels::Alpha);
    addImage("/warning", 105, 105, Pixels::Alpha);
    addImage("/watch_neutral", 148, 148, Pixels::Alpha);
    addImage("/watch_intime", 148, 148, Pixels::Alpha);
    addImage("/watch_delayed", 148, 148, Pixels::Alpha);
    addImage("/poserot", 641, 641, Pixels::Alpha);
    addImage("/posetrans", 171, 171, Pixels::Alpha);
    addImage("/centerviewonrobot", 150, 150, Pixels::Alpha);
    addImage("/showlaserscan", 150, 150, Pixels::Alpha);
    addImage("/showcamera", 150, 150, Pixels::Alpha);
    addImage("/showlamp", 150, 150, Pixels::Alpha);
    addImage("/showcostmap", 150, 150, Pixels::Alpha);
    addImage("/shownavigationplan", 150, 150, Pixels::Alpha);
    addImage("/setinitialpose", 150, 150, Pixels::Alpha);
    addImage("/driverobot", 150, 150, Pixels::Alpha);
    addImage("/gotopose", 150, 150, Pixels::Alpha);
    addImage("/followperson", 150, 150, Pixels::Alpha);
    addImage("/removefrompathnetwork", 150, 150, Pixels::Alpha);
    addImage("/defaultmap", 1000, 1000, Pixels::Alpha);
    addImage("/noCameraImageAvailabe", 320, 240, Pixels::Palette);    }

    void imageLoadsWithItsSizeAndPixels()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QFETCH(Pixels, pixels);

        // A reader is used instead of loading a QImage directly because it also reports the format
        // and the reason for a failure.
        QImageReader reader(':' + path);
        // Asked before reading, while the reader can still examine the data. A missing resource
        // gives an empty format and already fails here.
        QCOMPARE(reader.format(), QByteArray("png"));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.size(), size);
        // This and the next comparison together settle the kind: Opaque must fail both questions,
        // Alpha and Palette must each pass exactly one.
        QCOMPARE(image.hasAlphaChannel(), pixels == Pixels::Alpha);
        QCOMPARE(image.format() == QImage::Format_Indexed8, pixels == Pixels::Palette);
    }

    // What the application core reads by name.
    void applicationReadsItsPictures_data()
    {
        QTest::addColumn<QString>("path");
        // These paths already carry the colon, since they are passed to QImage unchanged.
        QTest::newRow("default map") << ":/defaultmap";
        QTest::newRow("no camera image") << ":/noCameraImageAvailabe";
    }

    void applicationReadsItsPictures()
    {
        QFETCH(QString, path);
        // QImage reports no error when a file is missing or cannot be decoded; it is simply null.
        QVERIFY(!QImage(path).isNull());
    }

    // A robot's shadow is its 45-pixel body blurred by radius 8: solid black inside, then, measured pixel by
    // pixel outward from the body's edge along the middle row, the fall-off of the toolkit's own drop shadow.
    void robotShadowFadesLikeTheBlurredBody_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("alpha");
        QTest::newRow("middle") << 32 << 255;
        QTest::newRow("well inside the edge") << 44 << 255;
        // The body covers columns 10 to 54, so its edge lies at 55. The centre of column 55 is at
        // 55.5, hence half a pixel out.
        QTest::newRow("0.5 px out") << 55 << 106;
        QTest::newRow("1.5 px out") << 56 << 70;
        QTest::newRow("2.5 px out") << 57 << 42;
        QTest::newRow("3.5 px out") << 58 << 23;
        QTest::newRow("5.5 px out") << 60 << 5;
        // Column 64 is the last one of the image, 9.5 pixels outside the body.
        QTest::newRow("beyond the blur") << 64 << 0;
    }

    void robotShadowFadesLikeTheBlurredBody()
    {
        QFETCH(int, column);
        QFETCH(int, alpha);
        // This format stores colour not multiplied by alpha, and row 32 is the middle of rows 0 to
        // 64.
        const QImage shadow = QImage(QStringLiteral(":/robotshadow")).convertToFormat(QImage::Format_ARGB32);
        const QRgb pixel = shadow.pixel(column, 32);
        // None of the channels can be negative, so a sum of 0 means that each is 0.
        QCOMPARE(qRed(pixel) + qGreen(pixel) + qBlue(pixel), 0);
        // The tolerance still separates neighbouring steps of the slope: an expected 42 accepts 36
        // to 48, an expected 23 accepts 17 to 29. The message shows the alpha that was found.
        QVERIFY2(qAbs(qAlpha(pixel) - alpha) <= 6, qPrintable(QString::number(qAlpha(pixel))));
        // Round: the same fall-off down the middle column.
        QVERIFY(qAbs(qAlpha(shadow.pixel(32, column)) - qAlpha(pixel)) <= 1);
    }

    // Strips are cut into equal square frames (the explosion's four frames of 72 pixels).
    void stripsCutIntoEqualFrames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("frames");
        QTest::newRow("connecting") << ":/connecting" << 6;
        QTest::newRow("explosion") << ":/explosion" << 4;
    }

    void stripsCutIntoEqualFrames()
    {
        QFETCH(QString, path);
        QFETCH(int, frames);
        const QImage strip(path);
        // The division below drops a remainder, so it needs this check: a strip of 290 by 72 would
        // still give 290 / 4 = 72.
        QCOMPARE(strip.width() % frames, 0);
        QCOMPARE(strip.width() / frames, strip.height());
    }

    // The direction marks tiled along paths: an arrowhead pointing right has its broad base on the left.
    void pathDirectionMarksPointTheirWay_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("upperPointsRight");
        QTest::addColumn<bool>("lowerPointsRight");
        QTest::newRow("one-way") << ":/oneway" << true << true;
        QTest::newRow("express") << ":/onewayexpress" << true << true;
        QTest::newRow("two-way") << ":/twoway" << true << false;
    }

    void pathDirectionMarksPointTheirWay()
    {
        QFETCH(QString, path);
        QFETCH(bool, upperPointsRight);
        QFETCH(bool, lowerPointsRight);
        const QImage marks = QImage(path).convertToFormat(QImage::Format_ARGB32);
        const int w = marks.width();
        const int h = marks.height();
        // Compares the opaque pixels of the left and right thirds. For a width of 20 these are
        // columns 0 to 5 and 14 to 19, equally wide because both use w / 3. A tie counts as not
        // pointing right.
        const auto pointsRight = [&](int top, int bottom) {
            return opaqueIn(marks, 0, w / 3, top, bottom) > opaqueIn(marks, w - w / 3, w, top, bottom);
        };
        // Both halves are judged separately, because a two-way mark has opposite arrowheads above
        // and below.
        QCOMPARE(pointsRight(0, h / 2), upperPointsRight);
        QCOMPARE(pointsRight(h / 2, h), lowerPointsRight);
    }

    void interfaceFilesCompiledIn_data()
    {
        QTest::addColumn<QString>("path");
        // Names are relative to the QML folder, so "controls/Button.qml" becomes
        // ":/qml/controls/Button.qml". A new interface file needs its own entry here to be
        // checked.
        for (const char* file : {"main.qml", "Constants.js", "MainToolbar.qml", "ModeButton.qml", "ConnectButton.qml",
                 "controls/ToolButton.qml", "controls/Button.qml", "controls/GroupBox.qml", "controls/RadioButton.qml",
                 "PopoverArea.qml", "PopoverBase.qml", "ConnectDialog.qml", "SettingsDialog.qml",
                 "RobotJobErrorDialog.qml", "MessageBox.qml", "MyTextField.qml", "Map.qml", "CreateMapObjects.js",
                 "GridLines.qml", "EditNavMapToolbar.qml"})
            QTest::newRow(file) << QStringLiteral(":/qml/%1").arg(QLatin1String(file));
    }

    void interfaceFilesCompiledIn()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // An empty file opens without error, so its size is checked separately.
        QVERIFY(file.size() > 0);
    }

    // The images collection holds nothing; its registration functions only report success.
    void imagesCollectionOnlyReportsSuccess()
    {
        QCOMPARE(qInitResources_images(), 1);
        QCOMPARE(qCleanupResources_images(), 1);
    }
};

// Decoding a QImage needs no window system, so a core application without a display is enough for
// these tests.
QTEST_GUILESS_MAIN(tst_resources)
#include "tst_resources.moc"
