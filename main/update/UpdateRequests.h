#pragma once
// The update server's URLs and the local names of downloaded files. Every query value and
// path segment taken from the user or the server is percent-encoded, so a "&", "#", "%", "+",
// a space or a non-ASCII byte stays inside its own value; plain names and versions are sent
// as they are.
#include <string>
#include <string_view>

namespace kurvo {

// The base URL built into the program, unless a test has pointed it elsewhere.
const std::string& UpdateBaseURL();
const std::string& DeveloperContact();
// "Please contact the developer at '...'", which the update errors end with.
std::string PleaseContact();
// For tests only: the update server they started. An empty text restores the built-in URL.
void OverrideUpdateBaseURL(std::string strURL);

// Every byte outside letters, digits, "-", ".", "_" and "~" as %XX.
std::string PercentEncode(std::string_view bytes);

// userName and password as UTF-8.
std::string LoginURL(std::string_view userName, std::string_view password);
std::string VersionURL();
std::string ReviewURL(std::string_view version);
// The publisher's signature of that review: V/about.sig.
std::string ReviewSignatureURL(std::string_view version);
std::string FileURL(std::string_view version, std::string_view entry);
// The publisher's signature of that file: its URL with ".sig" in place of ".bin".
std::string SignatureURL(std::string_view version, std::string_view entry);
// Where the file of the entry is downloaded to: appFolder ends in a separator.
std::string LocalFileName(std::string_view appFolder, std::string_view entry);

} // namespace kurvo
