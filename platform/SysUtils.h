// SPDX-License-Identifier: Zlib
#pragma once
// The platform's exception classes. Each carries the message that the default error box shows
// and, where the code that failed knew it, the cause in words, for a reader who wants more.

#include <stdexcept>
#include <string>

namespace zenk {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message, const std::string& cause = {})
        : std::runtime_error(message), cause_(cause) {}
    [[nodiscard]] std::string Message() const { return what(); }
    // Why, in words ("No such file or directory"); empty when nothing more is known.
    [[nodiscard]] std::string Cause() const { return cause_.what(); }

private:
    // A runtime_error holds its text so that copying it cannot throw, as an exception's copy
    // must not.
    std::runtime_error cause_;
};

// A file that cannot be opened: "Cannot open file <path>", the system's reason as the cause.
class EFOpenError : public Exception {
public:
    explicit EFOpenError(const std::string& fileName, const std::string& cause = {})
        : Exception("Cannot open file " + fileName, cause) {}
};

// A file shorter than its headers say: "Stream read error".
class EReadError : public Exception {
public:
    explicit EReadError(const std::string& cause = {}) : Exception("Stream read error", cause) {}
};

// A picture the loader does not accept: "Bitmap image is not valid", or TooLarge's message.
class EInvalidGraphic : public Exception {
public:
    explicit EInvalidGraphic(const std::string& cause = {})
        : Exception("Bitmap image is not valid", cause) {}
    // "Bitmap image is too large": more pixels than a bitmap may have.
    [[nodiscard]] static EInvalidGraphic TooLarge(const std::string& cause) {
        return EInvalidGraphic("Bitmap image is too large", cause);
    }

private:
    EInvalidGraphic(const std::string& message, const std::string& cause)
        : Exception(message, cause) {}
};

// The JPEG decoder's failure, by the library's message number: "JPEG error #<n>", the
// library's own words for it as the cause.
class EJPEG : public Exception {
public:
    explicit EJPEG(int code, const std::string& cause = {})
        : Exception("JPEG error #" + std::to_string(code), cause), code_(code) {}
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
