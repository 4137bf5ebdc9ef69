#pragma once
// Checks of what a user without special rights sees, run the same whether the tests run as the
// superuser (who may open and write anything) or not.

#include <sys/wait.h>
#include <unistd.h>

namespace kvr::test {

// Runs `check` in a child process as an ordinary user (the superuser gives its rights up first,
// to the user "nobody"); true when `check` returned true there.
template <typename F>
bool asUnprivilegedUser(F check) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace kvr::test
