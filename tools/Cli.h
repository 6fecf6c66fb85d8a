#pragma once
// kurvo-cli subcommands. Each takes the arguments after its name, prints plain text and gives
// the exit code: 0 on success, non-zero with a one-line message on stderr on failure.
#include <filesystem>
#include <string>
#include <vector>

namespace kurvo::cli {

using Args = std::vector<std::string>;

int Translate(const Args& args);
int Eval(const Args& args);
int Samples(const Args& args);
int Render(const Args& args);
int Config(const Args& args);
int Fetch(const Args& args);
int Keygen(const Args& args);
int Sign(const Args& args);
int SignReview(const Args& args);
int Publish(const Args& args);
int Verify(const Args& args);

// Prints "kurvo-cli: " and the message on stderr and gives 2.
int Fail(const std::string& message);
// The file's bytes; throws std::runtime_error when it cannot be read.
std::string ReadBytes(const std::filesystem::path& path);

} // namespace kurvo::cli
