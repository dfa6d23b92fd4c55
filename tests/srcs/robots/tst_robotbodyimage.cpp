// The picture of a robot's body on the map: the disc in the robot's colour with the top view on it, the shadow
// beneath it only when asked for, and room around the body for that shadow.

#include "RobotBodyImageProvider.h"

#include <QtTest>

namespace {

// Picture pixels per scene pixel, and the body's place in the picture (scene pixels).
constexpr int detail = 4;
constexpr double margin = 13;
constexpr double bodySize = 45;

QColor at(const QImage& picture, double sceneX, double sceneY)
{
    return picture.pixelColor(int(sceneX * detail), int(sceneY * detail));
}

} // namespace

class tst_RobotBodyImage : public QObject
{
    Q_OBJECT
private slots:
    void discInTheRobotsColour_data();
    void discInTheRobotsColour();
    void shadowOnlyWhenAskedFor();
    void unknownColourLeavesTheDiscClear();
};

void tst_RobotBodyImage::discInTheRobotsColour_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QColor>("color");
    QTest::newRow("lightblue") << "lightblue" << QColor("lightblue");
    QTest::newRow("deeppink with shadow") << "deeppink/shadow" << QColor("deeppink");
}

void tst_RobotBodyImage::discInTheRobotsColour()
{
    QFETCH(QString, id);
    QFETCH(QColor, color);
    RobotBodyImageProvider provider;
    QSize size;
    const QImage picture = provider.requestImage(id, &size, QSize());
    QCOMPARE(size, QSize(71 * detail, 71 * detail));
    QCOMPARE(picture.size(), size);
    // Just inside the disc's edge, straight ahead of the top view's side: the disc's own colour.
    QCOMPARE(at(picture, margin + bodySize / 2, margin + 1.5).rgba(), color.rgba());
    QCOMPARE(at(picture, margin + 1.5, margin + bodySize / 2).rgba(), color.rgba());
    // The top view lies on the disc: its grey middle.
    QVERIFY(at(picture, margin + bodySize * 0.3, margin + bodySize * 0.3).rgba() != color.rgba());
    // Outside the disc up and left: nothing, with or without the shadow, which lies down and right.
    QCOMPARE(at(picture, margin - 4, margin + bodySize / 2).alpha(), 0);
}

void tst_RobotBodyImage::shadowOnlyWhenAskedFor()
{
    RobotBodyImageProvider provider;
    QSize size;
    const QImage plain = provider.requestImage(QStringLiteral("gold"), &size, QSize());
    const QImage shadowed = provider.requestImage(QStringLiteral("gold/shadow"), &size, QSize());
    // Just beyond the disc's right and bottom edges.
    for (const QPointF& point : {QPointF(margin + bodySize + 2, margin + bodySize / 2 + 3),
                                 QPointF(margin + bodySize / 2 + 3, margin + bodySize + 2)}) {
        QCOMPARE(at(plain, point.x(), point.y()).alpha(), 0);
        const QColor shadow = at(shadowed, point.x(), point.y());
        QVERIFY2(shadow.alpha() > 64, qPrintable(QString::number(shadow.alpha())));
        QCOMPARE(shadow.red(), 0);
    }
}

void tst_RobotBodyImage::unknownColourLeavesTheDiscClear()
{
    RobotBodyImageProvider provider;
    QSize size;
    const QImage picture = provider.requestImage(QStringLiteral("no-such-colour"), &size, QSize());
    QCOMPARE(at(picture, margin + bodySize / 2, margin + 1.5).alpha(), 0);
}

QTEST_MAIN(tst_RobotBodyImage)
#include "tst_robotbodyimage.moc"
