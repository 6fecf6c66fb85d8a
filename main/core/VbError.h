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

// The catalogue keeps the numbers of VBScript and Visual Basic, and their texts (VbError.cpp).
// Above each one: what raises it.

// A formula's argument out of its function's range (Sqr(-1), Log(0), (-8)^0.5), a field with no
// width or no height, Surface::Scale with an empty or unbounded scale.
inline constexpr int32_t kErrInvalidCall = 5;
// A number past what its type holds: a formula's value or a literal beyond a Double, a field
// bound outside -32768..32766, a 16- or 32-bit conversion.
inline constexpr int32_t kErrOverflow = 6;
// Memory ran out (std::bad_alloc), in the downloader's file and the socket layer too.
inline constexpr int32_t kErrOutOfMemory = 7;
// A formula divided by zero: a/0 for a not 0 (0/0 is an overflow), a\0, a Mod 0.
inline constexpr int32_t kErrDivisionByZero = 11;
// A formula calls a name that is no function, as VBScript says; a Config.XML number that does
// not read as one.
inline constexpr int32_t kErrTypeMismatch = 13;
// A formula nested deeper than the parser follows (Expression.h, kMaxNesting).
inline constexpr int32_t kErrOutOfStack = 28;
// Any failure that is not a VbError, caught by CurrentError or a downloader's handler.
inline constexpr int32_t kErrInternal = 51;
// The downloader's output file was written before it was opened, or with an empty name.
inline constexpr int32_t kErrBadFileName = 52;
// The downloader's output file: EIO.
inline constexpr int32_t kErrDeviceIO = 57;
// The downloader's output file: ENOSPC or EDQUOT.
inline constexpr int32_t kErrDiskFull = 61;
// The downloader's output file: EACCES, EPERM, EROFS, ETXTBSY, or a file another process has
// locked.
inline constexpr int32_t kErrPermissionDenied = 70;
// A file that could not be written: Config.XML, an exported BMP, or the downloader's output
// file for an errno without a number of its own.
inline constexpr int32_t kErrPathFileAccess = 75;
// The downloader's output file: ENOENT or ENOTDIR (its folder is missing).
inline constexpr int32_t kErrPathNotFound = 76;
// An element Config.XML must have is missing, or the narrator is used after it was released.
inline constexpr int32_t kErrObjectNotSet = 91;
// A formula calls a function with the wrong number of arguments.
inline constexpr int32_t kErrWrongArguments = 450;
// A BMP file that LoadBitmap cannot read.
inline constexpr int32_t kErrInvalidPicture = 481;
// A formula names a variable other than X.
inline constexpr int32_t kErrUndefined = 500;
// A formula's tokens do not form an expression (a missing operand, "2 +").
inline constexpr int32_t kErrSyntax = 1002;
// A formula's "(" is not closed.
inline constexpr int32_t kErrExpectedParen = 1006;
// A formula goes on after a whole expression (a stray ")" or a second expression).
inline constexpr int32_t kErrExpectedEnd = 1025;
// A formula holds a character no token starts with.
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
