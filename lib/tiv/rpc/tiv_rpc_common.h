#pragma once

#include <QString>

namespace tiv {
namespace rpc {

int getLibraryMajorVersion();
int getLibraryMinorVersion();
int getLibraryPatchVersion();
QString getLibraryVersionSuffix();
int getLibraryDate();
/// The build number alone ("100"), the number that also ends the server's default greeting.
QString getLibraryVersionString();
/// Stores the version parts through every pointer that is not null.
void getLibraryVersion(int *major, int *minor, int *patch, QString *suffix, int *date);

class Common
{
public:
    /// Remote function every server answers itself with its version.
    static const QString versionRequest;
};

} // namespace rpc
} // namespace tiv
