#include "update/UpdateRequests.h"

#include "core/Text.h"

namespace kurvo {
namespace {

std::string& Override() {
    static std::string url;
    return url;
}

bool Unreserved(char c) {
    return IsLetter(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

} // namespace

const std::string& UpdateBaseURL() {
    static const std::string builtIn = KURVO_UPDATE_BASE_URL;
    return Override().empty() ? builtIn : Override();
}

const std::string& DeveloperContact() {
    static const std::string contact = KURVO_DEVELOPER_CONTACT;
    return contact;
}

std::string PleaseContact() {
    return "Please contact the developer at '" + DeveloperContact() + "'";
}

void OverrideUpdateBaseURL(std::string strURL) {
    Override() = std::move(strURL);
}

std::string PercentEncode(std::string_view bytes) {
    return PercentEncoded(bytes, Unreserved);
}

std::string LoginURL(std::string_view userName, std::string_view password) {
    return UpdateBaseURL() + "checkuser.asp?UserName=" + PercentEncode(userName) +
           "&UserPass=" + PercentEncode(password);
}

std::string VersionURL() {
    return UpdateBaseURL() + "newver.asp";
}

std::string ReviewURL(std::string_view version) {
    return UpdateBaseURL() + PercentEncode(version) + "/about.asp";
}

std::string ReviewSignatureURL(std::string_view version) {
    return UpdateBaseURL() + PercentEncode(version) + "/about.sig";
}

std::string FileURL(std::string_view version, std::string_view entry) {
    return UpdateBaseURL() + PercentEncode(version) + "/" + PercentEncode(entry) + ".bin";
}

std::string SignatureURL(std::string_view version, std::string_view entry) {
    return UpdateBaseURL() + PercentEncode(version) + "/" + PercentEncode(entry) + ".sig";
}

std::string LocalFileName(std::string_view appFolder, std::string_view entry) {
    return std::string(appFolder) + std::string(entry) + "_u";
}

} // namespace kurvo
