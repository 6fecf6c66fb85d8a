// kurvo-cli keygen, sign, sign-review and publish: the publisher's side of signed updates.
#include "Cli.h"

#include "core/DurableFile.h"
#include "platform/PlainFileName.h"
#include "platform/UpdateManifest.h"
#include "update/DownloadRules.h"
#include "update/TextAnswer.h"
#include "update/UpdateSignature.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <unistd.h>

namespace kurvo::cli {
namespace {

namespace fs = std::filesystem;
using update::SecretKey;

// Why the program would refuse the named file of the folder in an update, or nothing.
std::optional<std::string> Refused(const fs::path& folder, const std::string& name) {
    if (!IsUpdatableName(name)) return "an update may not replace it";
    if (name.find("<$>") != std::string::npos || name.find("<!>") != std::string::npos)
        return "its name would cut the review's file list";
    std::error_code error;
    const auto size = fs::file_size(folder / name, error);
    if (error) return error.message();
    if (!IsDownloadableSize(static_cast<int64_t>(size)))
        return size == 0 ? "empty, and no download of it is ever whole"
                         : "2 GiB or more, past what a download takes";
    return std::nullopt;
}

// Every file of a program folder that an update may carry: not the user's settings, not the
// updater, not the copies and markers of an update, nothing a download could not fetch whole.
std::vector<std::string> ProgramFiles(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        if (const auto why = Refused(folder, name))
            std::cerr << "kurvo-cli: skipped " << name << ": " << *why << '\n';
        else
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

SecretKey ReadSecretKey(const std::string& path) {
    const auto key = update::DecodeSecretKey(ReadBytes(path));
    if (!key) throw std::runtime_error(path + ": not a secret key file of keygen");
    return *key;
}

} // namespace

int Keygen(const Args& args) {
    if (args.size() != 1) return Fail("usage: kurvo-cli keygen SECRET_FILE");
    const update::KeyPair pair = update::GenerateKeyPair();
    const std::string secret = update::EncodeBase64(pair.Secret.data(), pair.Secret.size()) + "\n";
    // O_EXCL: a publisher's key is never overwritten by a second keygen.
    const int fd = open(args[0].c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return Fail(args[0] + ": " + std::strerror(errno));
    const bool written = WriteAll(fd, secret) == 0;
    const bool synced = fsync(fd) == 0;
    close(fd);
    if (!written || !synced) {
        unlink(args[0].c_str());
        return Fail(args[0] + ": cannot write the key");
    }
    std::cout << "KURVO_UPDATE_PUBLIC_KEY="
              << update::EncodeBase64(pair.Public.data(), pair.Public.size()) << '\n'
              << "key id " << update::KeyIdText(update::KeyIdOf(pair.Public)) << '\n';
    return 0;
}

int Sign(const Args& args) {
    if (args.size() != 4) return Fail("usage: kurvo-cli sign SECRET_FILE VERSION NAME FILE");
    std::cout << update::SignUpdateFile(ReadSecretKey(args[0]), args[1], args[2], args[3]) << '\n';
    return 0;
}

int SignReview(const Args& args) {
    if (args.size() != 3)
        return Fail("usage: kurvo-cli sign-review SECRET_FILE VERSION ABOUT_FILE");
    std::cout << update::SignReview(ReadSecretKey(args[0]), args[1], ReadBytes(args[2])) << '\n';
    return 0;
}

int Publish(const Args& args) {
    if (args.size() < 4)
        return Fail("usage: kurvo-cli publish SECRET_FILE VERSION PROGRAM_FOLDER OUT_FOLDER "
                    "[NAME...]");
    const SecretKey key = ReadSecretKey(args[0]);
    const std::string& version = args[1];
    const fs::path program = args[2];
    const fs::path out = args[3];
    if (!IsPlainFileName(version)) return Fail("not a version text: " + version);
    std::vector<std::string> names(args.begin() + 4, args.end());
    if (names.empty()) names = ProgramFiles(program);
    if (names.empty()) return Fail(program.string() + ": no files to publish");
    std::set<std::string, std::less<>> listed;
    for (const std::string& name : names) {
        if (!IsPlainFileName(name)) return Fail("not a file name of the program folder: " + name);
        if (const auto why = Refused(program, name)) return Fail(name + ": " + *why);
        if (!listed.insert(name).second) return Fail(name + ": named twice");
    }
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : "<$>") + name;
    // No message box (a blank first section), a review text to edit, then the file list.
    const std::string review =
        " <!>Kurvo " + version + "\r\n\r\nDescribe what is new in this version here.<!>" + list;
    if (review.size() > TextAnswer::kLimit)
        return Fail("the file list is longer than a program reads of about.asp");
    // The list as a client reads it back, by the client's own rule.
    const FileList read = ReadFileList(ReadReviewAnswer(review).FileList);
    const bool same = !read.Incorrect &&
                      std::equal(read.Entries.begin() + static_cast<std::ptrdiff_t>(read.First),
                                 read.Entries.end(), names.begin(), names.end());
    if (!same || !IsDownloadableList(read))
        return Fail("a program would not read the file list as the names published");

    fs::create_directories(out / version);
    for (const std::string& name : names) {
        const fs::path served = out / version / (name + ".bin");
        fs::copy_file(program / name, served, fs::copy_options::overwrite_existing);
        WriteText(out / version / (name + ".sig"),
                  update::SignUpdateFile(key, version, name, served) + "\n");
    }
    WriteText(out / "newver.asp", "|" + version + "|\n");
    WriteText(out / version / "about.asp", review);
    WriteText(out / version / "about.sig", update::SignReview(key, version, review) + "\n");
    std::cout << "published " << names.size() << " file(s) of version " << version << " in "
              << (out / version).string() << '\n';
    return 0;
}

} // namespace kurvo::cli
