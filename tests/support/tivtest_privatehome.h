#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace tivtest {

/// Points HOME at a fresh folder for the life of this object, so that the process's settings and downloads are its
/// own: test programs run in parallel, and under one application name they would share, and clear, one settings
/// file.
class PrivateHome
{
public:
    PrivateHome()
    {
        qputenv("HOME", m_folder.path().toLocal8Bit());
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOWNLOAD_DIR"})
            qunsetenv(variable);
    }

    QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
};

} // namespace tivtest
