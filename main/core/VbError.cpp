#include "core/VbError.h"

#include <array>
#include <exception>
#include <new>
#include <utility>

namespace kurvo {
namespace {

constexpr std::array<std::pair<int32_t, std::string_view>, 21> kTexts{{
    {kErrInvalidCall, "Invalid procedure call or argument"},
    {kErrOverflow, "Overflow"},
    {kErrOutOfMemory, "Out of memory"},
    {kErrDivisionByZero, "Division by zero"},
    {kErrTypeMismatch, "Type mismatch"},
    {kErrOutOfStack, "Out of stack space"},
    {kErrInternal, "Internal error"},
    {kErrBadFileName, "Bad file name or number"},
    {kErrDeviceIO, "Device I/O error"},
    {kErrDiskFull, "Disk full"},
    {kErrPermissionDenied, "Permission denied"},
    {kErrPathFileAccess, "Path/File access error"},
    {kErrPathNotFound, "Path not found"},
    {kErrObjectNotSet, "Object variable or With block variable not set"},
    {kErrWrongArguments, "Wrong number of arguments or invalid property assignment"},
    {kErrInvalidPicture, "Invalid picture"},
    {kErrUndefined, "Variable is undefined"},
    {kErrSyntax, "Syntax error"},
    {kErrExpectedParen, "Expected ')'"},
    {kErrExpectedEnd, "Expected end of statement"},
    {kErrInvalidCharacter, "Invalid character"},
}};

} // namespace

std::string_view ErrorDescription(int32_t number) {
    for (const auto& [known, text] : kTexts)
        if (known == number) return text;
    return "Application-defined or object-defined error";
}

void RaiseError(int32_t number, std::string source) {
    throw VbError(number, std::move(source), std::string(ErrorDescription(number)));
}

void RaiseError(int32_t number, std::string source, std::string description) {
    throw VbError(number, std::move(source), std::move(description));
}

VbError CurrentError(std::string source) {
    try {
        throw;
    } catch (const VbError& e) {
        return e;
    } catch (const std::bad_alloc&) {
        return VbError(kErrOutOfMemory, std::move(source),
                       std::string(ErrorDescription(kErrOutOfMemory)));
    } catch (const std::exception& e) {
        return VbError(kErrInternal, std::move(source), e.what());
    } catch (...) {
        return VbError(kErrInternal, std::move(source),
                       std::string(ErrorDescription(kErrInternal)));
    }
}

} // namespace kurvo
