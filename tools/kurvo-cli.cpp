// kurvo-cli: the command-line companion of Kurvo, for plots and values from scripts.
#include "Cli.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

namespace kurvo::cli {

int Fail(const std::string& message) {
    std::cerr << "kurvo-cli: " << message << '\n';
    return 2;
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return bytes.str();
}

} // namespace kurvo::cli

namespace {

constexpr const char* kUsage = R"(usage: kurvo-cli COMMAND ARGS
  translate FORMULA X          the expression evaluated for the sample X
  eval FORMULA X               Y for the sample X, or "fail" (exit 1)
  samples FORMULA [MINX MAXX]  every sample of a drawing run: X, a tab, Y or "fail"
  render [--config FILE] OUT   the picture that Draw then Export would write, in the format
                               OUT's extension names: .bmp, .png, .svg or .pdf
  config IN OUT                read IN as start-up does, write OUT as the exit does
  fetch URL [--to FILE] [--timeout SECONDS]
                               one HTTP transfer; events on stderr, the body on stdout
  keygen SECRET_FILE           a new publisher's key pair: the secret into SECRET_FILE
                               (mode 0600, never overwritten), the public key line on stdout
  sign SECRET_FILE VERSION NAME FILE
                               the signature line of FILE as the entry NAME of VERSION
  sign-review SECRET_FILE VERSION ABOUT_FILE
                               the signature line of ABOUT_FILE as the review of VERSION
  publish SECRET_FILE VERSION PROGRAM_FOLDER OUT_FOLDER [NAME...]
                               OUT_FOLDER/VERSION/NAME.bin and NAME.sig for each named file
                               (or every file of PROGRAM_FOLDER but Config.XML), with
                               newver.asp, an about.asp to edit and its about.sig, for a
                               static web server
  verify PUBLIC_KEY SITE VERSION
                               checks SITE/VERSION as the program would take it: the version,
                               newver.asp, about.asp and about.sig, every listed file and its
                               signature; exit 1 naming the first fault
)";

} // namespace

int main(int argc, char** argv) {
    using namespace kurvo::cli;
    const std::map<std::string, int (*)(const Args&)> commands = {
        {"translate", Translate},    {"eval", Eval},       {"samples", Samples}, {"render", Render},
        {"config", Config},          {"fetch", Fetch},     {"keygen", Keygen},   {"sign", Sign},
        {"sign-review", SignReview}, {"publish", Publish}, {"verify", Verify},
    };
    if (argc < 2 || !commands.count(argv[1])) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        return commands.at(argv[1])(Args(argv + 2, argv + argc));
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}
