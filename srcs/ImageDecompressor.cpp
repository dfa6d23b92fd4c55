#include "ImageDecompressor.h"

ImageDecompressor::ImageDecompressor(QObject* parent)
    : QObject(parent)
{
}

QThreadPool* ImageDecompressor::threadPool()
{
    return &m_threadPool;
}
