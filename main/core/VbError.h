#pragma once
// The one raised-error type of the program (a number, the routine that raised it and a text)
// and the catalogue of the runtime's error numbers that the program raises. The socket
// numbers have their own table in net/, the downloader's are its own in http/.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kurvo {

struct VbError : std::runtime_error {
    VbError(int32_t number, std::string source, std::string description)
        : std::runtime_error(description), Number(number), Source(std::move(source)),
          Description(std::move(description)) {}

    int32_t Number;
    std::string Source;
    std::string Description;
};

inline constexpr int32_t kErrInvalidCall = 5;
inline constexpr int32_t kErrOverflow = 6;
inline constexpr int32_t kErrOutOfMemory = 7;
inline constexpr int32_t kErrDivisionByZero = 11;
inline constexpr int32_t kErrTypeMismatch = 13;
inline constexpr int32_t kErrOutOfStack = 28;
inline constexpr int32_t kErrInternal = 51;
inline constexpr int32_t kErrBadFileName = 52;
inline constexpr int32_t kErrFileNotFound = 53;
inline constexpr int32_t kErrDeviceIO = 57;
inline constexpr int32_t kErrDiskFull = 61;
inline constexpr int32_t kErrPermissionDenied = 70;
inline constexpr int32_t kErrPathFileAccess = 75;
inline constexpr int32_t kErrPathNotFound = 76;
inline constexpr int32_t kErrObjectNotSet = 91;
inline constexpr int32_t kErrWrongArguments = 450;
inline constexpr int32_t kErrInvalidPicture = 481;
inline constexpr int32_t kErrUndefined = 500;
inline constexpr int32_t kErrSyntax = 1002;
inline constexpr int32_t kErrExpectedParen = 1006;
inline constexpr int32_t kErrExpectedEnd = 1025;
inline constexpr int32_t kErrInvalidCharacter = 1032;

// The runtime's text for a number of the catalogue; an unknown number gives
// "Application-defined or object-defined error", as the runtime says.
std::string_view ErrorDescription(int32_t number);

// Raises the error with the catalogue's text, or with a text of the caller's that says more.
[[noreturn]] void RaiseError(int32_t number, std::string source);
[[noreturn]] void RaiseError(int32_t number, std::string source, std::string description);

// The exception being handled as an error, for a catch (...) block that must not let it go
// further: a VbError as it is, running out of memory and any other failure as the runtime
// names them (another std::exception keeps its own text), raised by source.
VbError CurrentError(std::string source);

} // namespace kurvo
