#pragma once
// Runs a piece of a test as the unprivileged user "nobody" in a forked child, for checks that
// root would pass by privilege alone (root may write any file).
#include <filesystem>
#include <functional>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kurvo::test {

struct Nobody {
    uid_t uid;
    gid_t gid;
};

// The account to drop to, or nothing when this process is not root or there is no such user.
inline std::optional<Nobody> NobodyAccount() {
    if (::geteuid() != 0) return std::nullopt;
    const passwd* account = ::getpwnam("nobody");
    if (!account) return std::nullopt;
    return Nobody{account->pw_uid, account->pw_gid};
}

// Runs body as that user and gives back what it returned (0 to 255), or -1 when the child did
// not get so far. The child ends with _exit, so nothing of the parent's test state runs twice.
inline int RunAs(const Nobody& user, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)
            ::_exit(255);
        ::_exit(body() & 0xFF);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

} // namespace kurvo::test
