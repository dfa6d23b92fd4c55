#pragma once

#include <QByteArray>
#include <QImage>

/// Decodes images that a peer sent, reading the declared size first so that a few bytes can never make the
/// program allocate a giant picture.
class PeerImageReader
{
public:
    /// A map layer of a whole hall: 400 m at 5 cm a cell.
    static const int maxMapSide = 8192;
    /// Previews, cost-map parts, drawings and camera frames.
    static const int maxImageSide = 4096;

    /// Null when the bytes do not decode, are not of `format`, or the declared size is unknown or above maxSide
    /// on either edge. An empty format detects it from the content.
    static QImage read(const QByteArray& bytes, const QByteArray& format, int maxSide);
    /// Whether the bytes announce an image of a format detected from the content, no larger than maxSide on each
    /// side (false when no size is readable).
    static bool fits(const QByteArray& bytes, int maxSide);
    /// The size the bytes announce for an image of a format detected from the content, read without decoding it;
    /// invalid when no size is readable.
    static QSize declaredSize(const QByteArray& bytes);
};
