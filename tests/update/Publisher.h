#pragma once
// A publisher's key made by kurvo-cli keygen, as a publisher makes it, and its signatures made
// by kurvo-cli sign and sign-review.
#include "RunCli.h"
#include "TempFolder.h"
#include "update/UpdateSignature.h"

#include <gtest/gtest.h>
#include <vector>

namespace kurvo::test {

struct Publisher {
    explicit Publisher(const TempFolder& folder, const std::string& name = "secret.key")
        : SecretFile((folder.Path() / name).string()), Text(CliKeygen(SecretFile)) {
        const auto key = update::DecodePublicKey(Text);
        EXPECT_TRUE(key.has_value()) << Text;
        if (key) Key = *key;
    }
    std::string Sign(const std::string& version, const std::string& name,
                     const std::filesystem::path& file) const {
        return CliSign(SecretFile, version, name, file);
    }
    std::string SignReview(const std::string& version, const std::filesystem::path& file) const {
        const CliRun run = RunCli({"sign-review", SecretFile, version, file.string()});
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        return run.Out;
    }
    std::vector<update::PublicKey> Keys() const { return {Key}; }

    std::string SecretFile;
    std::string Text; // the public key as keygen printed it
    update::PublicKey Key{};
};

} // namespace kurvo::test
