#include "update/UpdateRequests.h"

#include "core/Text.h"

namespace kurvo {
namespace {

bool Unreserved(char c) {
    return IsLetter(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

} // namespace

const std::string& UpdateBaseURL() {
    static const std::string builtIn = KURVO_UPDATE_BASE_URL;
    return builtIn;
}

const std::string& DeveloperContact() {
    static const std::string contact = KURVO_DEVELOPER_CONTACT;
    return contact;
}

std::string PleaseContact() {
    return "Please contact the developer at '" + DeveloperContact() + "'";
}

std::string PercentEncode(std::string_view bytes) {
    return PercentEncoded(bytes, Unreserved);
}

std::string LoginURL(std::string_view base, std::string_view userName, std::string_view password) {
    return std::string(base) + "checkuser.asp?UserName=" + PercentEncode(userName) +
           "&UserPass=" + PercentEncode(password);
}

std::string VersionURL(std::string_view base) {
    return std::string(base) + "newver.asp";
}

std::string ReviewURL(std::string_view base, std::string_view version) {
    return std::string(base) + PercentEncode(version) + "/about.asp";
}

std::string ReviewSignatureURL(std::string_view base, std::string_view version) {
    return std::string(base) + PercentEncode(version) + "/about.sig";
}

std::string FileURL(std::string_view base, std::string_view version, std::string_view entry) {
    return std::string(base) + PercentEncode(version) + "/" + PercentEncode(entry) + ".bin";
}

std::string SignatureURL(std::string_view base, std::string_view version, std::string_view entry) {
    return std::string(base) + PercentEncode(version) + "/" + PercentEncode(entry) + ".sig";
}

std::string LocalFileName(std::string_view appFolder, std::string_view entry) {
    return std::string(appFolder) + std::string(entry) + "_u";
}

} // namespace kurvo
