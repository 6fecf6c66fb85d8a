#pragma once
// A text answer collected piece by piece, with a bound: a server that sends more than 1 MiB is
// not trusted with the program's memory, and its answer counts as empty.
#include <cstddef>
#include <string>

namespace kurvo {

class TextAnswer {
  public:
    static constexpr size_t kLimit = size_t{1024} * 1024;

    void Clear() { text_.clear(); }
    // False once the answer has grown past the limit; it is then empty.
    bool Append(const std::string& strData) {
        if (text_.size() + strData.size() > kLimit) {
            text_.clear();
            return false;
        }
        text_ += strData;
        return true;
    }
    const std::string& Text() const { return text_; }

  private:
    std::string text_;
};

} // namespace kurvo
