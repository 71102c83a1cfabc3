#include "testsupport/LockHolder.h"

#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ferrolune::test {

LockHolder::LockHolder(const std::string& path)
{
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0)
        throw std::runtime_error("pipe");
    ::fflush(stdout);
    m_child = ::fork();
    if (m_child == 0) {
        // Nothing inherited may outlive the parent's use of it: not another holder's pipe,
        // not a lock the parent holds.
        for (int descriptor = 3; descriptor < 1024; ++descriptor) {
            if (descriptor != ready[1] && descriptor != release[0])
                ::close(descriptor);
        }
        const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        const char result = file >= 0 && ::flock(file, LOCK_EX) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &result, 1);
        char ignored;
        (void)!::read(release[0], &ignored, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    m_release = release[1];
    char result = 'n';
    const bool told = ::read(ready[0], &result, 1) == 1;
    ::close(ready[0]);
    if (!told || result != 'y')
        throw std::runtime_error("the second process could not lock " + path);
}

LockHolder::~LockHolder()
{
    const char go = 'x';
    (void)!::write(m_release, &go, 1);
    ::close(m_release);
    int status = 0;
    ::waitpid(m_child, &status, 0);
}

} // namespace ferrolune::test
