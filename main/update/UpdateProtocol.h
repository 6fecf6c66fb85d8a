#pragma once
// How the update client reads the update server's answers: the host's banner, the login and
// version answers, the comparison of versions, the review answer and its file list. All answers
// are byte strings, as the downloader delivers them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kurvo {

// The block the server's host may append, with the one character before it, and everything
// after it, removed.
std::string RemoveBanner(std::string_view answer);

// The first line after every LF has become CR LF: a CR LF line end leaves its CR behind.
std::string FirstLine(std::string_view answer);

enum class LoginAnswer { NotSpecified, LoggedIn, NoSuchUser, IncorrectPassword, ServerError };
LoginAnswer ReadLoginAnswer(std::string_view answer);

// The text between the first line's first character and its next occurrence (or the end).
std::string ReadVersionAnswer(std::string_view answer);

// The program's own version, as the application shell hands it to the update engine.
struct ProgramVersion {
    int Major = 0, Minor = 0, Revision = 0;
};

enum class VersionOutcome { UpToDate, Newer, NotNewer };
// The server's version against the program's own (major.minor.revision), as numbers: the
// fields between the dots are compared one by one from the left, each as a whole number of any
// size (leading zeros do not count), and a field that one version lacks counts as 0. A version
// with a field that is not a number (empty, a sign, a blank, a letter) is never newer; nor is
// the empty text. Against 1.0.0:
//
//     1.0.0, 1.0, 1, 1.0.0.0, 01.00.000    UpToDate
//     1.0.1, 1.1, 2.0, 1.0.0.1, 100        Newer
//     0.9.9, 0.10, "" (empty), 1.0.0 with a blank, 1..0, 1.0., 1.0.x, -1, +2   NotNewer
//
// and 1.10.0 is newer than 1.9.0, 10.0.0 than 9.0, 1.0.10 than 1.0.9. Comparing the texts, as
// the update protocol once did, put 1.9.0 above 1.10.0, which let an old version pass as newer.
VersionOutcome CompareVersions(std::string_view version, int major, int minor, int revision);
// Whether every field of the version is a number, so that it can ever be newer.
bool IsNumericVersion(std::string_view version);
std::string VersionText(int major, int minor, int revision);

struct ReviewMessage {
    std::string Text; // "<#>" already turned into CR LF
    int32_t Style = 0;
    std::string Title;
};

struct ReviewAnswer {
    // The server's box, shown before anything else; it may come with a malformed rest.
    std::optional<ReviewMessage> Message;
    bool Malformed = false;
    std::string ReviewText;
    std::string FileList;
};
ReviewAnswer ReadReviewAnswer(std::string_view answer);

// A file list cut at every "<$>". Downloading starts at First and takes every entry after it,
// blank or not; an empty list, one of blanks only, or a name to be downloaded that holds a
// path separator makes it Incorrect.
struct FileList {
    std::vector<std::string> Entries;
    size_t First = 0;
    bool Incorrect = true;
};
FileList ReadFileList(std::string_view list);

} // namespace kurvo
