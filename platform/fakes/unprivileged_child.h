// For tests of what file permissions refuse: root ignores them, and CI runs as root, so such a
// check runs in a child process that is an ordinary user.
#pragma once

#include <functional>
#include <string>

namespace platform::fakes {

// Runs `body` in a forked child and answers what it returned (0 to 255). When the test runs as
// root, the child first gives `folder` (and everything in it) to the user "nobody" and becomes that
// user; otherwise it runs as the caller. Answers -1 when the child could not drop root or did not
// end normally, which it also does when `folder`'s parents do not let every user through (make it
// in /tmp, not in a private TMPDIR). `body` must not use gtest assertions: it reports through its
// answer.
int RunUnprivileged(const std::string& folder, const std::function<int()>& body);

}  // namespace platform::fakes
