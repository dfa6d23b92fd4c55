// Build-time tool: paints every image of the icon table into PNG files and writes the resource collection that
// holds them.
//
// usage: iconpainter <output folder> <extra file>=<resource path>...
// The extra files (not images) go into the same collection under the given path.

#include "IconTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>
#include <QTextStream>
#include <cstdio>

namespace {

// Paints all frames of one icon side by side on a transparent image, then converts it to the
// storage format the entry asks for.
QImage paint(const IconSpec& icon)
{
    QImage image(icon.width, icon.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal frameWidth = qreal(icon.width) / icon.frames;
    // A 576 x 160 strip of 6 frames has frames 96 pixels wide, so one unit is 0.96 pixels and a
    // frame measures 100 x 166.7 units.
    const qreal unit = qMin(frameWidth, qreal(icon.height)) / 100.0;
    for (int frame = 0; frame < icon.frames; ++frame) {
        p.save();
        p.translate(frame * frameWidth, 0);
        // Set before scaling, so it is in pixels; it keeps a frame's drawing from spilling into
        // its neighbour.
        p.setClipRect(QRectF(0, 0, frameWidth, icon.height));
        p.scale(unit, unit);
        icon.draw(p, QSizeF(frameWidth / unit, icon.height / unit), frame);
        p.restore();
    }
    // The painter must let go of the image before it is converted.
    p.end();
    switch (icon.pixels) {
    case IconPixels::Alpha:
        return image.convertToFormat(QImage::Format_ARGB32);
    case IconPixels::Opaque:
        return image.convertToFormat(QImage::Format_RGB32);
    case IconPixels::Palette:
        // Alpha is dropped first, so the colour table holds opaque colours only.
        return image.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8,
            Qt::ThresholdDither | Qt::AvoidDither);
    }
    return image;
}

QString escapedXml(QString text)
{
    // The ampersand goes first; otherwise the ones added by the later replacements would be
    // escaped again.
    return text.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;").replace('"', "&quot;");
}

} // namespace

// Returns 2 for wrong arguments, 1 when something cannot be written and 0 on success.
int main(int argc, char** argv)
{
    // Drawing text on an image needs the application object for its fonts.
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: iconpainter <output folder> [<file>=<resource path>...]\n");
        return 2;
    }
    const QDir out(arguments.at(1));
    if (!out.mkpath(QStringLiteral("png"))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out.filePath(QStringLiteral("png"))));
        return 1;
    }

    QString entries;
    QTextStream qrc(&entries);
    for (const IconSpec& icon : iconTable()) {
        // Slashes become underscores, so all PNG files lie in one folder; the alias below keeps
        // the real path.
        const QString file = out.filePath(QStringLiteral("png/%1.png").arg(QString(icon.path).replace('/', '_')));
        if (!paint(icon).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        qrc << "    <file alias=\"" << escapedXml(icon.path) << "\">" << escapedXml(file) << "</file>\n";
    }
    for (int i = 2; i < arguments.size(); ++i) {
        // Splits at the last equals sign, so the file name may contain one but the resource path
        // may not. An empty file name is rejected too.
        const int split = arguments.at(i).lastIndexOf('=');
        if (split <= 0) {
            std::fprintf(stderr, "extra entry without a resource path: %s\n", qPrintable(arguments.at(i)));
            return 2;
        }
        qrc << "    <file alias=\"" << escapedXml(arguments.at(i).mid(split + 1)) << "\">"
            << escapedXml(QFileInfo(arguments.at(i).left(split)).absoluteFilePath()) << "</file>\n";
    }

    // QSaveFile replaces the old collection only on commit, so a failed run leaves it as it was.
    QSaveFile collection(out.filePath(QStringLiteral("icons.qrc")));
    if (!collection.open(QIODevice::WriteOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(collection.fileName()));
        return 1;
    }
    collection.write("<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/\">\n");
    collection.write(entries.toUtf8());
    collection.write("  </qresource>\n</RCC>\n");
    // commit() also reports errors of the earlier writes, which is why they are not checked one by
    // one.
    return collection.commit() ? 0 : 1;
}
