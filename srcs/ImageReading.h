#pragma once

#include <QByteArray>
#include <QImage>

/// Decodes images that come from a peer, reading their size first so that a hostile header cannot make the
/// program allocate a huge picture.
class ImageReading
{
public:
    /// Largest side of a camera frame, cost-map part or drawing.
    static constexpr int maxPeerImageSide = 4096;

    /// The decoded image, or a null image when the bytes do not decode, are larger than maxSide on a side,
    /// or (with a format) are not of that format.
    static QImage read(const QByteArray& data, const char* format, int maxSide);
    /// Whether the bytes announce an image no larger than maxSide on each side (false when no size is readable).
    static bool fits(const QByteArray& data, int maxSide);
};
