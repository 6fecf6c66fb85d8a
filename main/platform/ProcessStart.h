#pragma once
// Starts a program the way Kurvo and its updater start each other: by its path and an argument
// vector, never through a shell, in a session of its own so that it outlives the starter.
#include <string>
#include <vector>

namespace kurvo {

// Starts path with the arguments after its own name (argv[0] is the path) and returns 0, or the
// system's error number when it cannot be started. An empty workingFolder keeps the caller's.
int StartProgram(const std::string& path, const std::vector<std::string>& arguments,
                 const std::string& workingFolder = {});

} // namespace kurvo
