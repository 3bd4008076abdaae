#pragma once

#include <QtGlobal>

#include <exception>
#include <string>

// The exception of protocol decoding. Thrown by value, caught by reference.
// `what()` gives "<location> : [<message>]", cut to its first 511 bytes.
class RVException : public std::exception {
public:
    explicit RVException(std::string location = "unknown location",
                         std::string message = "unknown error");
    ~RVException() override;

    const char* what() const noexcept override;

    // The operation that failed ("Class::operation") and what went wrong.
    const std::string& location() const noexcept { return location_; }
    const std::string& message() const noexcept { return message_; }

private:
    std::string location_;
    std::string message_;
    std::string what_;
};

namespace tl::core {

// A constructor id that is not the one expected. The message is
// "bad type id (valid id: 0x<valid>, bad id: 0x<bad>)", or
// "bad type id : 0x<bad>" when no single id was expected (validId == 0).
class TLBadTypeIdException : public RVException {
public:
    TLBadTypeIdException(std::string location, quint32 badId, quint32 validId);

    quint32 badId() const noexcept { return badId_; }
    quint32 validId() const noexcept { return validId_; }

private:
    quint32 badId_;
    quint32 validId_;
};

}  // namespace tl::core
