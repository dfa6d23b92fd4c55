/*
 * Converts text between QString, in which the payload holds it, and the standard and C string
 * forms. The converting constructors go through the setters, so each encoding rule stands in one
 * place.
 */
#include "tiv/rpc/tiv_rpc_serialization_String.h"

#include <cwchar>

namespace tiv {
namespace rpc {
namespace serialization {

String::String() = default;

String::String(const QString &text)
    : Primitive<QString>(text)
{
}

String::String(const std::string &text)
{
    setStdString(text);
}

String::String(const std::wstring &text)
{
    setStdWString(text);
}

String::String(const char *text)
{
    setCString(text);
}

String::String(const wchar_t *text)
{
    setCWString(text);
}

void String::setStdString(const std::string &text)
{
    value = QString::fromStdString(text);
}

void String::setStdWString(const std::wstring &text)
{
    value = QString::fromStdWString(text);
}

void String::setCString(const char *text)
{
    // Each byte becomes one character: an "é" stored as two UTF-8 bytes gives two characters here,
    // but one through setStdString.
    value = text ? QString::fromLatin1(text) : QString();
}

void String::setCWString(const wchar_t *text)
{
    value = text ? QString::fromWCharArray(text, int(std::wcslen(text))) : QString();
}

std::string String::toStdString() const
{
    return value.toStdString();
}

std::wstring String::toStdWString() const
{
    return value.toStdWString();
}

} // namespace serialization
} // namespace rpc
} // namespace tiv
