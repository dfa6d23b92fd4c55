#pragma once

// Deep copies for the public value records, which own their texts and arrays as plain pointers.

#include <cstring>

namespace tiv {
namespace korvella {
namespace api2 {

/// A new copy of text (never null: a null text gives an empty one); free with delete[].
inline char* copyText(const char* text)
{
    const std::size_t length = text ? std::strlen(text) : 0;
    char* copy = new char[length + 1];
    if (length)
        std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

/// A new array of capacity entries holding the first count of values (null when capacity is 0); free with
/// delete[].
template<typename T>
T* copyArray(const T* values, unsigned int count, unsigned int capacity)
{
    if (capacity == 0)
        return nullptr;
    T* copy = new T[capacity];
    for (unsigned int i = 0; i < count; ++i)
        copy[i] = values[i];
    return copy;
}

} // namespace api2
} // namespace korvella
} // namespace tiv
