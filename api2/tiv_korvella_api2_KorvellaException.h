#pragma once

#include <exception>
#include <string>

namespace tiv {
namespace korvella {
namespace api2 {

/// The robot API's exception: one message text, returned by what().
class KorvellaException : public std::exception
{
public:
    /// message must not be null; it is copied.
    explicit KorvellaException(const char* message);
    ~KorvellaException() override;

    const char* what() const noexcept override;

private:
    std::string _message;
};

} // namespace api2
} // namespace korvella
} // namespace tiv
