#pragma once
// The file that receives a downloaded body: created new (an existing file, read-only or not,
// is deleted first, unless another opener holds it locked: Permission denied), open for reading
// and writing bytes, and locked against every other opener that asks for a lock while it is
// open. Failures
// throw kurvo::VbError with the language runtime's file error numbers (core/VbError.h).
#include <string>
#include <string_view>

namespace kurvo {

class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile() { Close(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void OpenReplacing(const std::string& path);
    // Writes every byte at the end of the file.
    void Append(std::string_view bytes);
    void Close();

  private:
    int fd_ = -1;
};

} // namespace kurvo
