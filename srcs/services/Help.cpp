#include "Help.h"

#include "AppSettings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QUrl>

Help* Help::_impl = nullptr;

Help::Help(QObject* parent)
    : QObject(parent)
{
}

Help::~Help()
{
    if (_impl == this)
        _impl = nullptr;
}

void Help::open()
{
    // The setting becomes part of a path: only the languages that have pages are let through.
    QString language = AppSettings().language();
    if (language != QLatin1String("de"))
        language = QStringLiteral("en");
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/help/") + language
                         + QStringLiteral("/index.html");
    qDebug() << "Open helpfile: " << path;
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
