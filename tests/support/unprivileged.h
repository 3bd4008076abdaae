#pragma once

// Runs file checks with the rights of a user whom file modes bind, also when
// the tests run as the superuser.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <functional>

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

constexpr uid_t kNobody = 65534;

// A check inside runUnprivileged: gives the condition's text when it fails.
#define CHILD_CHECK(condition)                        \
    do {                                              \
        if (!(condition))                             \
            return QByteArray("failed: " #condition); \
    } while (false)

// Runs `checks` with the rights of a user whom file modes bind: directly
// when this process is not the superuser, else in a child process that hands
// `folder` to nobody and drops to that user. Gives the first failed check,
// or an empty text when all held.
QByteArray runUnprivileged(const QString& folder, const std::function<QByteArray()>& checks)
{
    if (::geteuid() != 0)
        return checks();
    if (::chown(QFile::encodeName(folder).constData(), kNobody, kNobody) != 0)
        return "cannot give the temporary folder to nobody";
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe() failed";
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return "fork() failed";
    }
    if (pid == 0) {
        ::close(fds[0]);
        QByteArray failure = "cannot drop to nobody";
        if (::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
            ::setresuid(kNobody, kNobody, kNobody) == 0 && ::geteuid() == kNobody)
            failure = checks();
        qsizetype at = 0;
        while (at < failure.size()) {
            const ssize_t written =
                ::write(fds[1], failure.constData() + at, size_t(failure.size() - at));
            if (written <= 0)
                break;
            at += written;
        }
        ::_exit(failure.isEmpty() ? 0 : 1);
    }
    ::close(fds[1]);
    QByteArray failure;
    char buffer[256];
    for (;;) {
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got > 0)
            failure.append(buffer, got);
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return "waitpid() failed";
    }
    if (!WIFEXITED(status))
        return "the unprivileged child ended by signal " + QByteArray::number(WTERMSIG(status));
    if (WEXITSTATUS(status) != 0 && failure.isEmpty())
        return "the unprivileged child failed";
    return failure;
}

}  // namespace testsupport
