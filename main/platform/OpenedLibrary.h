#pragma once
// A system library opened when a feature first needs it rather than at start-up, so that the
// main window need not wait for printing's or speech's libraries to load. A library that
// cannot be opened, or lacks a function, says so in Error(); nothing ends the program.
#include <string>

namespace kurvo {

class OpenedLibrary {
  public:
    // soname: the library's name with its ABI version, as the loader finds it (libcups.so.2).
    explicit OpenedLibrary(const char* soname);
    // The library stays loaded for the rest of the process: its functions may still be running
    // on another thread, or be held as callbacks, when the opener goes.
    OpenedLibrary(const OpenedLibrary&) = delete;
    OpenedLibrary& operator=(const OpenedLibrary&) = delete;

    // Points function at the library's function name; false (and Error() set) when the library
    // did not open or has no such function.
    template <typename Function> bool Find(Function*& function, const char* name) {
        function = reinterpret_cast<Function*>(Symbol(name));
        return function != nullptr;
    }

    bool Opened() const { return handle_ != nullptr; }
    // Empty while everything asked for was found; otherwise the first failure, naming the
    // library.
    const std::string& Error() const { return error_; }

  private:
    void* Symbol(const char* name);

    std::string soname_;
    void* handle_ = nullptr;
    std::string error_;
};

} // namespace kurvo
