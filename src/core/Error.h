#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace postwick {

// Base of every error the core throws; what() is the text a user may be shown.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The program's own errors outside the carrier client: domain "Postwick" and a code.
class PostwickError : public Error {
public:
    PostwickError(int code, const std::string& description)
        : Error(description)
        , m_code(code)
    {
    }
    [[nodiscard]] int code() const noexcept { return m_code; }
    [[nodiscard]] static const char* domain() noexcept { return "Postwick"; }

private:
    int m_code;
};

// A SQLite call that did not do what it was asked; the text is SQLite's own message.
class DatabaseError : public Error {
public:
    // What a caller can make of it: another connection holds the file (wait and try again), the
    // row itself is refused (trying it again gives the same answer), or anything else.
    enum class Cause { Other, Busy, RowRefused };

    explicit DatabaseError(const std::string& description, Cause cause = Cause::Other)
        : Error(description)
        , m_cause(cause)
    {
    }
    [[nodiscard]] Cause cause() const noexcept { return m_cause; }

private:
    Cause m_cause;
};

// An answer or file that does not decode into the record it should hold.
class DecodingError : public Error {
public:
    using Error::Error;
};

// A failure of the operating system or a library, carrying its own text and, when the system
// gave one, its error code: what a caller can act on without reading the text.
class SystemError : public Error {
public:
    using Error::Error;
    SystemError(const std::string& description, std::error_code code)
        : Error(description)
        , m_code(code)
    {
    }
    [[nodiscard]] const std::error_code& code() const noexcept { return m_code; }

private:
    std::error_code m_code;
};

// An operation stopped because its caller cancelled it.
class CancelledError : public Error {
public:
    CancelledError()
        : Error("The operation was cancelled.")
    {
    }
};

} // namespace postwick
