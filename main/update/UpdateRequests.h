#pragma once
// The update server's URLs and the local names of downloaded files. Every query value and
// path segment taken from the user or the server is percent-encoded, so a "&", "#", "%", "+",
// a space or a non-ASCII byte stays inside its own value; plain names and versions are sent
// as they are.
#include <string>
#include <string_view>

namespace kurvo {

// The base URL built into the program.
const std::string& UpdateBaseURL();
const std::string& DeveloperContact();
// "Please contact the developer at '...'", which the update errors end with.
std::string PleaseContact();

// Every byte outside letters, digits, "-", ".", "_" and "~" as %XX.
std::string PercentEncode(std::string_view bytes);

// Each request's URL below base, the server's base URL (ending in "/"). userName and password
// as UTF-8.
std::string LoginURL(std::string_view base, std::string_view userName, std::string_view password);
std::string VersionURL(std::string_view base);
std::string ReviewURL(std::string_view base, std::string_view version);
// The publisher's signature of that review: V/about.sig.
std::string ReviewSignatureURL(std::string_view base, std::string_view version);
std::string FileURL(std::string_view base, std::string_view version, std::string_view entry);
// The publisher's signature of that file: its URL with ".sig" in place of ".bin".
std::string SignatureURL(std::string_view base, std::string_view version, std::string_view entry);
// Where the file of the entry is downloaded to: appFolder ends in a separator.
std::string LocalFileName(std::string_view appFolder, std::string_view entry);

} // namespace kurvo
