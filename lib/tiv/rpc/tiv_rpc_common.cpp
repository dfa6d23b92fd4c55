/*
 * Holds the library's version parts as constants and hands them out one by one, as text, or
 * together through optional pointers. The getters read the same constants, so they cannot
 * disagree.
 */
#include "tiv_rpc_common.h"

namespace tiv {
namespace rpc {

namespace {
constexpr int kMajor = 1;
constexpr int kMinor = 0;
constexpr int kPatch = 0;
constexpr int kDate = 100;
const char kSuffix[] = "na";
} // namespace

// Built during static initialisation, so a static object in another source file may run before it
// is set.
const QString Common::versionRequest = QStringLiteral("__getServerVersion__");

int getLibraryMajorVersion() { return kMajor; }
int getLibraryMinorVersion() { return kMinor; }
int getLibraryPatchVersion() { return kPatch; }
QString getLibraryVersionSuffix() { return QString::fromLatin1(kSuffix); }
int getLibraryDate() { return kDate; }
QString getLibraryVersionString() { return QString::number(kDate); }

void getLibraryVersion(int *major, int *minor, int *patch, QString *suffix, int *date)
{
    if (major)
        *major = kMajor;
    if (minor)
        *minor = kMinor;
    if (patch)
        *patch = kPatch;
    if (suffix)
        *suffix = getLibraryVersionSuffix();
    if (date)
        *date = kDate;
}

} // namespace rpc
} // namespace tiv
