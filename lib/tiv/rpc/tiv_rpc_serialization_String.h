#pragma once

#include "tiv/rpc/tiv_rpc_serialization_Primitive.h"

#include <QString>
#include <string>

namespace tiv {
namespace rpc {
namespace serialization {

/// A text payload in QString's wire form, with conversions from and to standard and C strings.
class String : public Primitive<QString>
{
public:
    String();
    String(const QString &text);
    /// UTF-8.
    String(const std::string &text);
    /// The platform's wide characters.
    String(const std::wstring &text);
    /// Latin-1 up to the terminating zero; a null pointer gives a null string.
    String(const char *text);
    /// The platform's wide characters (UCS-4 on Linux) up to the terminating zero; null gives a null string.
    String(const wchar_t *text);

    void setStdString(const std::string &text);
    void setStdWString(const std::wstring &text);
    void setCString(const char *text);
    void setCWString(const wchar_t *text);

    std::string toStdString() const;
    std::wstring toStdWString() const;
};

} // namespace serialization
} // namespace rpc
} // namespace tiv
