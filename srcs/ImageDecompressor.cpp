/*
 * Constructs the relay and forwards a thread limit to its own pool.
 */
#include "ImageDecompressor.h"

ImageDecompressor::ImageDecompressor(QObject* parent)
    : QObject(parent)
{
}

void ImageDecompressor::setMaxThreadCount(int count)
{
    m_pool.setMaxThreadCount(count);
}
