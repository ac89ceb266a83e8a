// For tests of file permissions: a body run as an unprivileged user, and
// the names a folder holds.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Runs body in a child process under an unprivileged user (root ignores
// file permissions; a test run by a user already is one); its exit code is
// the result, -1 when it did not end normally.
template <typename Body>
int AsUnprivileged(Body body)
{
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(99);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The names of the entries of a folder.
inline std::set<std::string> FileNamesIn(const std::filesystem::path &dir)
{
    std::set<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        out.insert(e.path().filename().string());
    return out;
}
