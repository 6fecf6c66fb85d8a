// A library opened on first use: its functions when it is there, and a message naming what is
// missing when it or one of its functions is not.
#include "platform/OpenedLibrary.h"

#include <gtest/gtest.h>

namespace kurvo {
namespace {

TEST(OpenedLibrary, FindsTheFunctionsOfALibraryThatIsThere) {
    OpenedLibrary maths("libm.so.6");
    double (*cosine)(double) = nullptr;
    ASSERT_TRUE(maths.Find(cosine, "cos")) << maths.Error();
    EXPECT_TRUE(maths.Opened());
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(maths.Error(), "");
}

TEST(OpenedLibrary, NamesTheLibraryOrTheFunctionThatIsMissing) {
    OpenedLibrary absent("libkurvo-absent.so.7");
    void (*function)() = nullptr;
    EXPECT_FALSE(absent.Opened());
    EXPECT_FALSE(absent.Find(function, "cos"));
    EXPECT_EQ(function, nullptr);
    EXPECT_NE(absent.Error().find("libkurvo-absent.so.7"), std::string::npos) << absent.Error();

    OpenedLibrary maths("libm.so.6");
    EXPECT_FALSE(maths.Find(function, "kurvo_no_such_function"));
    // The first failure is the one told, whatever is found after it.
    double (*cosine)(double) = nullptr;
    EXPECT_TRUE(maths.Find(cosine, "cos"));
    EXPECT_EQ(maths.Error(), "libm.so.6 has no function kurvo_no_such_function");
}

} // namespace
} // namespace kurvo
