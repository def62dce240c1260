#pragma once
// The platform's exception classes. Each carries the message that the default error box shows.

#include <stdexcept>
#include <string>

namespace zenk {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    [[nodiscard]] std::string Message() const { return what(); }
};

// A file that cannot be opened: "Cannot open file <path>".
class EFOpenError : public Exception {
public:
    explicit EFOpenError(const std::string& fileName) : Exception("Cannot open file " + fileName) {}
};

// A file shorter than its headers say: "Stream read error".
class EReadError : public Exception {
public:
    EReadError() : Exception("Stream read error") {}
};

// A picture the loader does not accept; "Bitmap image is not valid" unless told otherwise.
class EInvalidGraphic : public Exception {
public:
    EInvalidGraphic() : Exception("Bitmap image is not valid") {}
    explicit EInvalidGraphic(const std::string& message) : Exception(message) {}
};

// The JPEG decoder's failure, by the library's message number: "JPEG error #<n>".
class EJPEG : public Exception {
public:
    explicit EJPEG(int code) : Exception("JPEG error #" + std::to_string(code)), code_(code) {}
    [[nodiscard]] int Code() const { return code_; }

private:
    int code_;
};

// Floating-point failures.
class EMathError : public Exception {
public:
    using Exception::Exception;
};
class EInvalidOp : public EMathError {
public:
    EInvalidOp() : EMathError("Invalid floating point operation") {}
};
class EZeroDivide : public EMathError {
public:
    EZeroDivide() : EMathError("Floating point division by zero") {}
};
class EOverflow : public EMathError {
public:
    EOverflow() : EMathError("Floating point overflow") {}
};

}  // namespace zenk
