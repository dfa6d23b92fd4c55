// Debug drawings: documents create, update and remove lines, circles, images and texts per robot id; the
// image provider serves the image drawings; a document's images together decode to a bounded number of pixels; an
// unparsable document removes the source's drawings.

#include "apptest_images.h"

#include "CircleDebugObject.h"
#include "DebugObjects.h"
#include "DebugObjectsImageProvider.h"
#include "ImageDebugObject.h"
#include "LineDebugObject.h"
#include "PeerImageReader.h"
#include "TextDebugObject.h"

#include <QPointer>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The encoded length depends on the PNG encoder, so the tests put size() of the returned bytes
// into their documents instead of a fixed number.
QByteArray png(QSize size, QColor colour)
{
    return apptest::png(apptest::filled(size, colour));
}

// Null has two meanings here: nothing is stored under the robot id and key, or the drawing there
// is of another kind than Kind. With Kind set to DebugObject the cast accepts every kind, so the
// tests use that form to ask whether the key is taken at all.
template<typename Kind>
Kind* drawing(DebugObjects& drawings, int robotId, const QString& key)
{
    return qobject_cast<Kind*>(drawings.getObject(robotId, key).value<DebugObject*>());
}

} // namespace

// Each test, and each row of a data-driven test, starts with an empty registry from init(), so
// robot ids and keys can be reused freely from one test to the next.
class tst_DebugObjects : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void lineCreatedThenRemoved();
    void sameDocumentTwice();
    void kindChangeReplacesTheDrawing();
    void robotsKeepTheirOwnDrawings();
    void robotFrameNeedsARobot();
    void imageBounds_data();
    void imageBounds();
    void undecodableImageRemovesEarlierOne();
    void oversizedImageIsRefused();
    void imagesBeyondTheDocumentsAllowanceAreSkipped();
    void textKeepsItsEntry();
    void textReplacesLine();
    void missingValuesReadAsZero();
    void unparsableDocumentRemovesTheSourcesDrawings();
    void imageProvider_data();
    void imageProvider();
    void resetDeletesEverything();
    void drawingsGoInTheOrderMade_data();
    void drawingsGoInTheOrderMade();
    void drawingHandedToAScriptStaysTheRegistrys();

private:
    // Owns the registry for one test. DebugObjects::_impl holds the same pointer without owning
    // it, so both have to be set together.
    std::unique_ptr<DebugObjects> m_drawings;
};

void tst_DebugObjects::init()
{
    m_drawings.reset(new DebugObjects);
    // Publishes the registry through the static pointer as well. imageProvider() builds its
    // provider without handing it a registry, while the other tests call this one directly.
    DebugObjects::_impl = m_drawings.get();
}

void tst_DebugObjects::cleanup()
{
    m_drawings.reset();
}

void tst_DebugObjects::lineCreatedThenRemoved()
{
    QStringList events;
    connect(m_drawings.get(), &DebugObjects::objectAdded, this,
            [&](int robotId, const QString& key) { events.append(QStringLiteral("added %1 %2").arg(robotId).arg(key)); });
    // The robot id comes from the caller and is not part of the document; the key alone comes from
    // the JSON. Both together name the drawing, as the recorded "added 3 A" shows.
    m_drawings->loadData(3, R"({"lines":[{"key":"A","x0":1,"y0":2,"x1":3,"y1":4,"width":0.3,"color":"blue"}]})", {});
    auto* line = drawing<LineDebugObject>(*m_drawings, 3, "A");
    QVERIFY(line);
    QCOMPARE(events, QStringList{"added 3 A"});
    QCOMPARE(line->type(), int(DebugObject::LineType));
    QCOMPARE(line->x0(), 1.0);
    QCOMPARE(line->y1(), 4.0);
    QCOMPARE(line->width(), 0.3);
    QCOMPARE(line->color(), QStringLiteral("blue"));
    QCOMPARE(line->robotId(), 3);
    QCOMPARE(line->z(), 1);

    // The spy has to be attached while the line still exists, before the document that removes it.
    // Its count can be read afterwards, when the registry no longer knows the line.
    QSignalSpy removed(line, &DebugObject::removed);
    // Qt Test reports a failure when an announced message does not come, so these two lines also
    // check that the removal is logged, with the robot id and the key.
    QTest::ignoreMessage(QtDebugMsg, "DebugObjects::loadData {}");
    QTest::ignoreMessage(QtDebugMsg, "Remove robotId:3 key:A");
    // "{}" parses well but names no drawing. A document is the full list for its robot: what it
    // leaves out is removed, so an empty one clears the robot.
    m_drawings->loadData(3, "{}", {});
    QCOMPARE(removed.count(), 1);
    QVERIFY(!drawing<DebugObject>(*m_drawings, 3, "A"));
}

void tst_DebugObjects::sameDocumentTwice()
{
    const QByteArray payload = png(QSize(2, 2), Qt::blue);
    const QByteArray json = QStringLiteral(R"({"lines":[{"key":"l"}],"circles":[{"key":"c"}],)"
                                           R"("images":[{"key":"i","offset":0,"size":%1}],"texts":[{"key":"t","text":"hi"}]})")
                                .arg(payload.size())
                                .toUtf8();
    // The first load creates the four drawings. The spies come after it, so they count only what
    // the second, identical document causes.
    m_drawings->loadData(1, json, payload);
    QSignalSpy added(m_drawings.get(), &DebugObjects::objectAdded);
    // QSignalSpy can be neither copied nor moved, so the vector holds pointers. The order of the
    // keys in the loop fixes the indexes below: 0 line, 1 circle, 2 image, 3 text.
    std::vector<std::unique_ptr<QSignalSpy>> changed;
    for (const char* key : {"l", "c", "i", "t"})
        changed.emplace_back(new QSignalSpy(drawing<DebugObject>(*m_drawings, 1, key), &DebugObject::dataChanged));
    m_drawings->loadData(1, json, payload);
    QCOMPARE(added.count(), 0);
    // Line, circle and image announce a change even though the values are the same as before. Only
    // the text stays silent for an equal entry. Nothing is added, so the existing objects are
    // updated in place.
    QCOMPARE(changed[0]->count(), 1);
    QCOMPARE(changed[1]->count(), 1);
    QCOMPARE(changed[2]->count(), 1);
    QCOMPARE(changed[3]->count(), 0);
}

void tst_DebugObjects::kindChangeReplacesTheDrawing()
{
    m_drawings->loadData(1, R"({"lines":[{"key":"A"}]})", {});
    QSignalSpy removed(drawing<DebugObject>(*m_drawings, 1, "A"), &DebugObject::removed);
    QSignalSpy added(m_drawings.get(), &DebugObjects::objectAdded);
    // A drawing cannot change its kind, so the same key under "circles" takes the line away and
    // adds a new object: one removed and one objectAdded signal. Pointers to the old line must not
    // be used after this call.
    m_drawings->loadData(1, R"({"circles":[{"key":"A","radius":2,"fillColor":"blue","color":"red"}]})", {});
    QCOMPARE(removed.count(), 1);
    QCOMPARE(added.count(), 1);
    auto* circle = drawing<CircleDebugObject>(*m_drawings, 1, "A");
    QVERIFY(circle);
    QCOMPARE(circle->radius(), 2.0);
    QCOMPARE(circle->fillColor(), QStringLiteral("blue"));
    QCOMPARE(circle->color(), QStringLiteral("red"));
}

void tst_DebugObjects::robotsKeepTheirOwnDrawings()
{
    m_drawings->loadData(3, R"({"lines":[{"key":"A"}]})", {});
    m_drawings->loadData(4, R"({"lines":[{"key":"A"}]})", {});
    QVERIFY(drawing<DebugObject>(*m_drawings, 3, "A") != drawing<DebugObject>(*m_drawings, 4, "A"));
    // Removes by robot id alone. Robot 4 has a drawing under the same key "A", which has to
    // survive.
    m_drawings->removeObjects(3);
    QVERIFY(!m_drawings->getObject(3, "A").isValid());
    QVERIFY(drawing<DebugObject>(*m_drawings, 4, "A"));
}

void tst_DebugObjects::robotFrameNeedsARobot()
{
    QTest::ignoreMessage(QtDebugMsg, "Cannot create object in robot coordinate system for robotId -1");
    // Robot coordinates need a robot to refer to, and -1 stands for none, so nothing is stored. Id
    // 0 below is an ordinary robot: a check for "greater than zero" would wrongly refuse it.
    m_drawings->setLine(-1, "robot", "A", 0, 0, 1, 1, "red", 0.1);
    QVERIFY(!m_drawings->getObject(-1, "A").isValid());
    m_drawings->loadData(0, R"({"lines":[{"key":"A","cs":"robot"}]})", {});
    QCOMPARE(drawing<DebugObject>(*m_drawings, 0, "A")->cs(), QStringLiteral("robot"));
}

void tst_DebugObjects::imageBounds_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("payloadSize");
    QTest::addColumn<bool>("created");
    // Offset 10 plus size 20 ends at byte 30. A payload of 29 bytes is one short and is refused,
    // while 30 bytes are just enough in the next row.
    QTest::newRow("one byte short") << R"({"key":"i","offset":10,"size":20})" << 29 << false;
    QTest::newRow("exactly inside") << R"({"key":"i","offset":10,"size":20})" << 30 << true;
    // The sum alone would pass here: -1 + 20 = 19 lies within 30 bytes. The offset has to be
    // checked by itself.
    QTest::newRow("negative offset") << R"({"key":"i","offset":-1,"size":20})" << 30 << false;
    // In 32-bit arithmetic 10 + 4294967290 wraps round to 4, which would seem to fit into 30
    // bytes. The range check has to work with wider numbers.
    QTest::newRow("wraps in 32 bits") << R"({"key":"i","offset":10,"size":4294967290})" << 30 << false;
    // 1e300 fits no integer type, and converting such a double to an integer is undefined in C++,
    // so the range has to be checked before the conversion.
    QTest::newRow("huge") << R"({"key":"i","offset":1e300,"size":1e300})" << 30 << false;
}

void tst_DebugObjects::imageBounds()
{
    QFETCH(QString, entry);
    QFETCH(int, payloadSize);
    QFETCH(bool, created);
    // A one-pixel bitmap of exactly 20 bytes at offset 10.
    const QByteArray bitmap = QByteArray("P1\n1 1\n1").leftJustified(20, ' ');
    QByteArray payload = QByteArray(10, 'x') + bitmap;
    // Cutting to 29 bytes drops only the last padding blank; the bitmap's own eight characters
    // stay whole. The refusal in that row therefore comes from the bounds and not from a picture
    // that fails to decode.
    payload.resize(payloadSize);
    const QString json = QStringLiteral(R"({"images":[%1]})").arg(entry);
    m_drawings->loadData(2, json.toUtf8(), payload);
    QCOMPARE(bool(drawing<ImageDebugObject>(*m_drawings, 2, "i")), created);
}

void tst_DebugObjects::undecodableImageRemovesEarlierOne()
{
    const QByteArray image = png(QSize(3, 2), Qt::red);
    const QByteArray json = QStringLiteral(R"({"images":[{"key":"i","offset":0,"size":%1,"x":1,"y":2,"opacity":0.5}]})")
                                .arg(image.size())
                                .toUtf8();
    m_drawings->loadData(2, json, image);
    auto* shown = drawing<ImageDebugObject>(*m_drawings, 2, "i");
    QVERIFY(shown);
    // The document gives no width, so 3 comes from the decoded picture. The colour is not given
    // either: an image then reads "black", unlike a line, whose missing colour is an empty string.
    QCOMPARE(shown->width(), 3);
    QCOMPARE(shown->opacity(), 0.5);
    QCOMPARE(shown->color(), QStringLiteral("black"));
    QSignalSpy removed(shown, &DebugObject::removed);
    // Same document and same payload length, so the bounds still hold and only the decoding fails.
    // The picture shown earlier must go rather than stay on as a stale one.
    m_drawings->loadData(2, json, QByteArray(image.size(), 'z'));
    QCOMPARE(removed.count(), 1);
}

void tst_DebugObjects::oversizedImageIsRefused()
{
    // One row of 4097 pixels is tiny in area, so the refusal is about the length of a side and not
    // about the number of pixels.
    const QByteArray image = png(QSize(4097, 1), Qt::red);
    m_drawings->loadData(2, QStringLiteral(R"({"images":[{"key":"i","offset":0,"size":%1}]})").arg(image.size()).toUtf8(), image);
    QVERIFY(!drawing<DebugObject>(*m_drawings, 2, "i"));
}

void tst_DebugObjects::imagesBeyondTheDocumentsAllowanceAreSkipped()
{
    // A few kilobytes each that decode to the largest picture an image may be: the allowance holds `fitting`.
    const int side = PeerImageReader::maxImageSide;
    // The product is formed in 64 bits. The check on "tiny" below needs maxImagePixels to be a
    // whole multiple of side * side, as a remainder would leave room for its single pixel. With a
    // side of 4 and an allowance of 32, for example, fitting is 2: full0 and full1 are kept, full2
    // and tiny are skipped.
    const qint64 fitting = DebugObjects::maxImagePixels / (qint64(side) * side);
    const QByteArray full = apptest::hugeBlackPng(side);
    const QByteArray tiny = png(QSize(1, 1), Qt::red);
    // The big picture lies at offset 0 and the small one right behind it, at full.size(). All the
    // "full" entries point at the same bytes, yet each one counts against the allowance.
    const QByteArray payload = full + tiny;
    const QString fullEntry = QStringLiteral(R"({"key":"full%1","offset":0,"size":%2})");
    const QString tinyEntry = QStringLiteral(R"({"key":"%1","offset":%2,"size":%3})");
    // An earlier drawing under a key whose image is skipped goes, as under an image that does not decode.
    const QString late = QStringLiteral("full%1").arg(fitting);
    m_drawings->loadData(2, QStringLiteral(R"({"images":[%1]})").arg(tinyEntry.arg(late).arg(full.size()).arg(tiny.size())).toUtf8(), payload);
    QVERIFY(drawing<ImageDebugObject>(*m_drawings, 2, late));

    QStringList entries;
    // Runs up to and including fitting, so there is one full-size entry too many. Counting starts
    // at 0, so that last one has the key held in late.
    for (int i = 0; i <= fitting; ++i)
        entries << fullEntry.arg(i).arg(full.size());
    entries << tinyEntry.arg(QStringLiteral("tiny")).arg(full.size()).arg(tiny.size());
    m_drawings->loadData(2, QStringLiteral(R"({"images":[%1]})").arg(entries.join(',')).toUtf8(), payload);

    for (int i = 0; i < fitting; ++i) {
        auto* kept = drawing<ImageDebugObject>(*m_drawings, 2, QStringLiteral("full%1").arg(i));
        QVERIFY(kept);
        QCOMPARE(kept->width(), side);
    }
    QVERIFY(!drawing<DebugObject>(*m_drawings, 2, late));
    // Spent to the last pixel by then.
    QVERIFY(!drawing<DebugObject>(*m_drawings, 2, "tiny"));
    // The next document has an allowance of its own.
    m_drawings->loadData(2, QStringLiteral(R"({"images":[%1]})").arg(fullEntry.arg(0).arg(full.size())).toUtf8(), payload);
    QVERIFY(drawing<ImageDebugObject>(*m_drawings, 2, "full0"));
}

void tst_DebugObjects::textKeepsItsEntry()
{
    m_drawings->loadData(5, R"({"texts":[{"key":"t","text":"hello","x":1,"y":2,"color":"red"}]})", {});
    auto* text = drawing<TextDebugObject>(*m_drawings, 5, "t");
    QVERIFY(text);
    // The extra parentheses keep the macro from splitting the braced map at its commas. The whole
    // entry is kept, key included, and numbers are doubles as JSON delivers them.
    QCOMPARE(text->data(), (QVariantMap{{"key", "t"}, {"text", "hello"}, {"x", 1.0}, {"y", 2.0}, {"color", "red"}}));
    // The text is registered under robot 5 and found there, but its own robotId() is -1 and its
    // cs() is empty. Code that needs the robot of a text has to take it from the registry or from
    // objectAdded.
    QCOMPARE(text->robotId(), -1);
    QCOMPARE(text->cs(), QString());
}

void tst_DebugObjects::textReplacesLine()
{
    m_drawings->loadData(2, R"({"lines":[{"key":"T"}]})", {});
    QSignalSpy removed(drawing<DebugObject>(*m_drawings, 2, "T"), &DebugObject::removed);
    QSignalSpy added(m_drawings.get(), &DebugObjects::objectAdded);
    m_drawings->loadData(2, R"({"texts":[{"key":"T","text":"x"}]})", {});
    QCOMPARE(removed.count(), 1);
    QCOMPARE(added.count(), 1);
    // The signal carries the robot id under which the text is registered, whatever the text object
    // itself reports.
    QCOMPARE(added.first().at(0).toInt(), 2);
    QVERIFY(drawing<TextDebugObject>(*m_drawings, 2, "T"));
}

void tst_DebugObjects::missingValuesReadAsZero()
{
    // "rectangles" is not a list the registry draws from. It is passed over without an error, and
    // the line beside it is still created.
    m_drawings->loadData(1, R"({"lines":[{"key":"A"}],"rectangles":[{"key":"R"}]})", {});
    auto* line = drawing<LineDebugObject>(*m_drawings, 1, "A");
    QCOMPARE(line->width(), 0.0);
    QCOMPARE(line->color(), QString());
    QVERIFY(!drawing<DebugObject>(*m_drawings, 1, "R"));
}

void tst_DebugObjects::unparsableDocumentRemovesTheSourcesDrawings()
{
    m_drawings->loadData(1, R"({"lines":[{"key":"A"},{"key":"B"}]})", {});
    m_drawings->loadData(2, R"({"lines":[{"key":"A"}]})", {});
    QSignalSpy removedA(drawing<DebugObject>(*m_drawings, 1, "A"), &DebugObject::removed);
    QSignalSpy removedB(drawing<DebugObject>(*m_drawings, 1, "B"), &DebugObject::removed);
    // Broken JSON counts as a document without drawings, but only for the robot it was loaded for:
    // both drawings of robot 1 go and robot 2 keeps its "A".
    m_drawings->loadData(1, "{ broken", {});
    QCOMPARE(removedA.count(), 1);
    QCOMPARE(removedB.count(), 1);
    QVERIFY(drawing<DebugObject>(*m_drawings, 2, "A"));
}

void tst_DebugObjects::imageProvider_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("served");
    QTest::newRow("robot and key") << "3:pic" << true;
    QTest::newRow("no colon") << "3pic" << false;
    QTest::newRow("two colons") << "3:pic:x" << false;
    QTest::newRow("other robot") << "4:pic" << false;
    // Text that is no number converts to 0, so "x:zero" finds the picture stored for robot 0 under
    // "zero". The rows above show that an id needs exactly one colon.
    QTest::newRow("not a number looks up robot 0") << "x:zero" << true;
}

void tst_DebugObjects::imageProvider()
{
    QFETCH(QString, id);
    QFETCH(bool, served);
    m_drawings->setImage(3, QString(), "pic", QImage(4, 4, QImage::Format_ARGB32), 0, 0, 1);
    m_drawings->setImage(0, QString(), "zero", QImage(2, 2, QImage::Format_ARGB32), 0, 0, 1);
    DebugObjectsImageProvider provider;
    QSize size;
    // Only whether a picture comes back is compared, so the images above need no defined pixels.
    // The empty QSize asks for no particular size.
    QCOMPARE(!provider.requestImage(id, &size, QSize()).isNull(), served);
}

void tst_DebugObjects::resetDeletesEverything()
{
    m_drawings->loadData(1, R"({"lines":[{"key":"A"}]})", {});
    // Id -1 is a valid owner as long as the drawing does not use robot coordinates, and reset()
    // has to reach it too.
    m_drawings->loadData(-1, R"({"circles":[{"key":"B"}]})", {});
    QSignalSpy removedA(drawing<DebugObject>(*m_drawings, 1, "A"), &DebugObject::removed);
    QSignalSpy removedB(drawing<DebugObject>(*m_drawings, -1, "B"), &DebugObject::removed);
    m_drawings->reset();
    QCOMPARE(removedA.count(), 1);
    QCOMPARE(removedB.count(), 1);
    QSignalSpy added(m_drawings.get(), &DebugObjects::objectAdded);
    m_drawings->loadData(1, R"({"lines":[{"key":"A"}]})", {});
    // After reset() the same key counts as new: the line is added again, not updated.
    QCOMPARE(added.count(), 1);
}

void tst_DebugObjects::drawingsGoInTheOrderMade_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("left out of the next document") << 0;
    QTest::newRow("the robot's drawings") << 1;
    QTest::newRow("reset") << 2;
}

// The map's items of the drawings were made in the same order: each is then found first in the map's lists.
void tst_DebugObjects::drawingsGoInTheOrderMade()
{
    QFETCH(int, how);
    // The keys are chosen so that sorting them gives a, b, c, while the drawings are made as b, c,
    // a. Removal in key order, as from a sorted map, would therefore be noticed.
    m_drawings->loadData(2, R"({"lines":[{"key":"b"}],"circles":[{"key":"c"}],"texts":[{"key":"a"}]})", {});
    QStringList gone;
    for (const char* key : {"a", "b", "c"}) {
        // The key is captured by value because the loop variable changes; the list is captured by
        // reference so that all three handlers append to the same one.
        connect(drawing<DebugObject>(*m_drawings, 2, key), &DebugObject::removed, this,
                [&gone, key] { gone << QString::fromLatin1(key); });
    }
    if (how == 0)
        m_drawings->loadData(2, "{}", {});
    else if (how == 1)
        m_drawings->removeObjects(2);
    else
        m_drawings->reset();
    QCOMPARE(gone, (QStringList{"b", "c", "a"}));
}

void tst_DebugObjects::drawingHandedToAScriptStaysTheRegistrys()
{
    m_drawings->loadData(1, R"({"lines":[{"key":"A"}]})", {});
    const QPointer<DebugObject> line = m_drawings->object(1, "A");
    QVERIFY(line);
    QQmlEngine engine;
    // The engine treats an object without a parent that is passed to newQObject as its own to
    // delete. The registry belongs to m_drawings, so this has to be set before it is handed over.
    QQmlEngine::setObjectOwnership(m_drawings.get(), QQmlEngine::CppOwnership);
    engine.globalObject().setProperty(QStringLiteral("drawings"), engine.newQObject(m_drawings.get()));
    // Calls getObject from the script, so the engine gets its own wrapper for the line. Without
    // this step the collection below would have nothing to prove.
    QVERIFY(engine.evaluate(QStringLiteral("drawings.getObject(1, 'A').key")).isString());
    QCOMPARE(QQmlEngine::objectOwnership(line), QQmlEngine::CppOwnership);
    engine.collectGarbage();
    // The engine may delete a collected object through deleteLater(). Sending the deferred
    // deletions now makes one take effect before the check, where the QPointer would then be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(line);
    QCOMPARE(m_drawings->object(1, "A"), line.data());
}

// The class with Q_OBJECT is declared in a source file, so its moc output has to be included here,
// after the class.
QTEST_MAIN(tst_DebugObjects)
#include "tst_debugobjects.moc"
