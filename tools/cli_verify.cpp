// kurvo-cli verify PUBLIC_KEY SITE VERSION: the publisher's check, before the site goes up, that
// a program built with PUBLIC_KEY would take version VERSION of SITE, read as the program reads
// it: the version and newver.asp, the review and its signature, then every file the review
// lists and its signature. The first fault is named and ends the check with exit code 1.
#include "Cli.h"
#include "platform/PlainFileName.h"
#include "platform/UpdateManifest.h"
#include "update/DownloadRules.h"
#include "update/TextAnswer.h"
#include "update/UpdateProtocol.h"
#include "update/UpdateSignature.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <stdexcept>

namespace kurvo::cli {
namespace {

namespace fs = std::filesystem;
using update::PublicKey;

// Thrown by the checks below and caught in Verify, which turns it into exit code 1. It does not
// derive from std::exception, so other errors, such as one thrown by std::filesystem, pass Verify
// by and end in main with 2.
struct Fault {
    std::string What;
};

// A text answer, within the bound past which the program takes it as empty.
std::string Served(const fs::path& path) {
    // A folder at this path is reported as missing too, since only a regular file counts.
    if (!fs::is_regular_file(path)) throw Fault{path.string() + ": missing"};
    std::string text;
    try {
        text = ReadBytes(path);
    } catch (const std::runtime_error& e) {
        // Turned into a Fault so that an unreadable file counts as a fault of the site, with exit
        // code 1, and not as a failed command.
        throw Fault{e.what()};
    }
    // A text of exactly kLimit bytes still passes, as it does in Publish.
    if (text.size() > TextAnswer::kLimit)
        throw Fault{path.string() + ": longer than the 1 MiB a program reads of an answer"};
    return text;
}

// Why the signature line cannot be by one of the keys, or nothing when it may be.
std::optional<std::string> SignerFault(const std::vector<PublicKey>& keys,
                                       const std::string& text) {
    // This reads only what the line claims about its signer and proves nothing about the content;
    // the callers go on to VerifyReview or VerifyUpdateFile. Asking first lets the message tell a
    // wrong key from a changed file.
    const auto line = update::ReadSignatureLine(text);
    if (!line)
        return "not a signature line (" + std::string(update::kSignatureTag) + " KEYID SIGNATURE)";
    const bool known = std::any_of(keys.begin(), keys.end(), [&](const PublicKey& key) {
        // One matching key is enough, so a site signed with any of several accepted keys passes.
        return update::KeyIdOf(key) == line->Signer;
    });
    if (!known)
        return "signed by the key id " + update::KeyIdText(line->Signer) +
               ", which is not among PUBLIC_KEY's";
    return std::nullopt;
}

void CheckReviewSignature(const std::vector<PublicKey>& keys, const fs::path& folder,
                          const std::string& version, const std::string& review) {
    const fs::path sig = folder / "about.sig";
    const std::string text = Served(sig);
    if (const auto fault = SignerFault(keys, text)) throw Fault{sig.string() + ": " + *fault};
    // The review is the string Check has already read and will parse, so the signature is checked
    // on the very bytes whose file list is used.
    if (!update::VerifyReview(keys, version, review, text))
        throw Fault{sig.string() + ": does not verify for about.asp of version " + version};
}

void CheckFile(const std::vector<PublicKey>& keys, const fs::path& folder,
               const std::string& version, const std::string& name) {
    const fs::path bin = folder / (name + ".bin");
    const fs::path sig = folder / (name + ".sig");
    if (!fs::is_regular_file(bin)) throw Fault{bin.string() + ": missing"};
    const auto size = fs::file_size(bin);
    // The size is judged before the signature, so an empty or oversized file is named for what it
    // is.
    if (!IsDownloadableSize(static_cast<int64_t>(size)))
        throw Fault{bin.string() + (size == 0 ? ": empty, and a program never takes an empty "
                                                "download as whole"
                                              : ": 2 GiB or more, past what a program downloads")};
    const std::string text = Served(sig);
    if (const auto fault = SignerFault(keys, text)) throw Fault{sig.string() + ": " + *fault};
    // The signature is bound to the listed name, without the suffix: Foo.dll.bin is verified as
    // the entry Foo.dll.
    if (!update::VerifyUpdateFile(keys, version, name, bin, text))
        throw Fault{sig.string() + ": does not verify for " + bin.string()};
}

// The number of files checked.
size_t Check(const std::vector<PublicKey>& keys, const fs::path& site, const std::string& version) {
    // The version is used as a folder name below, so it is checked before any path is built. A
    // version such as "beta" passes the plain name rule but fails here.
    if (!IsPlainFileName(version) || !IsNumericVersion(version))
        throw Fault{"the version " + version +
                    " is not numbers between dots, so no program "
                    "would take it as newer"};
    // The comparison is of texts, not of numbers: a site that announces 1.2 fails for the argument
    // 1.2.0.
    const std::string announced = ReadVersionAnswer(Served(site / "newver.asp"));
    if (announced != version)
        throw Fault{(site / "newver.asp").string() + ": announces the version " + announced +
                    ", not " + version};

    const fs::path folder = site / version;
    const std::string review = Served(folder / "about.asp");
    // Any difference means that the program would work on another text than the one the file
    // holds.
    if (RemoveBanner(review) != review)
        throw Fault{(folder / "about.asp").string() +
                    ": holds the text of a host's banner, which the program cuts away"};
    // The signature comes before the parsing, so a review changed after signing is reported as
    // that and not as a malformed list.
    CheckReviewSignature(keys, folder, version, review);
    const ReviewAnswer answer = ReadReviewAnswer(review);
    if (answer.Malformed)
        throw Fault{(folder / "about.asp").string() +
                    ": not a review answer (message<!>text<!>file list)"};
    const FileList files = ReadFileList(answer.FileList);
    if (files.Incorrect)
        throw Fault{(folder / "about.asp").string() +
                    ": its file list is not a list of file names of the program folder"};
    // The result is an index without a reason, so the message works it out: a refused name that is
    // updatable by itself is reported as a repeat.
    if (const auto refused = FirstRefusedEntry(files)) {
        const std::string& name = files.Entries[*refused];
        throw Fault{(folder / "about.asp").string() + ": its file list names " + name +
                    (IsUpdatableName(name) ? " twice" : ", which an update may not replace") +
                    ", so a program refuses the list"};
    }
    // Entries before First are not files and are left out of the count too: with 5 entries and
    // First at 1, the indexes 1 to 4 are checked and 4 is returned.
    for (size_t i = files.First; i < files.Entries.size(); ++i)
        CheckFile(keys, folder, version, files.Entries[i]);
    return files.Entries.size() - files.First;
}

} // namespace

int Verify(const Args& args) {
    if (args.size() != 3) return Fail("usage: kurvo-cli verify PUBLIC_KEY SITE VERSION");
    // A malformed key argument is an error of the call, with exit code 2, and is found before the
    // site is read.
    const auto keys = update::DecodePublicKeys(args[0]);
    if (!keys) return Fail("not a public key, nor keys separated by \",\" or \";\": " + args[0]);
    try {
        // Check throws at the first fault, so the line below is printed only when all its checks
        // have passed.
        const size_t count = Check(*keys, args[1], args[2]);
        std::cout << "version " << args[2] << ": its review and " << count
                  << " file(s) are signed, as a program with this key takes them\n";
        return 0;
    } catch (const Fault& fault) {
        std::cerr << "kurvo-cli: " << fault.What << '\n';
        return 1;
    }
}

} // namespace kurvo::cli
