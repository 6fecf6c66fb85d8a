#pragma once
// kurvo-cli subcommands. Each takes the arguments after its name, prints plain text and gives
// the exit code: 0 on success, non-zero with a one-line message on stderr on failure.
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
int Publish(const Args& args);

// Prints "kurvo-cli: " and the message on stderr and gives 2.
int Fail(const std::string& message);

} // namespace kurvo::cli
