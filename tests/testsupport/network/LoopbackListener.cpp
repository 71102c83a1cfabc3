/*
 * Runs a listener program from a chosen directory under a chosen name, as a child of bash, and
 * learns its port and process id from the first output it prints.
 */
#include "testsupport/network/LoopbackListener.h"

#include "hooksupport/PosixIO.h"
#include "platform/ChildProcess.h"

#include <QFile>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace ferrolune::loopback {

LoopbackListener::LoopbackListener(const QString& program, const std::string& directory, const QString& port,
                                   const QString& prefix, const std::string& name)
{
    const QString node = QString::fromStdString(directory + '/' + name);
    // An existing copy is reused, so a later listener with the same path runs the program already
    // there.
    if (!QFile::exists(node))
        QFile::copy(program, node);
    ::chmod(QFile::encodeName(node).constData(), 0755);
    // The trailing "true" keeps bash from replacing itself with the listener. The path must not
    // contain a single quote.
    m_child = std::make_unique<ChildProcess>(
        ChildProcess::Options{u"/bin/bash"_s,
                              {u"-c"_s, prefix + u'\'' + node + u"' "_s + port + u"; true"_s},
                              {},
                              {},
                              false,
                              false,
                              true});
    // The listener prints "<port> <pid>" once it listens.
    pollfd wait{m_child->output(), POLLIN, 0};
    PosixIO::poll(&wait, 1, 60000);
    char line[64] = {};
    if (PosixIO::readSome(m_child->output(), line, sizeof line - 1) > 0)
        std::sscanf(line, "%d %d", &m_port, &m_pid);
}

LoopbackListener::~LoopbackListener() = default;

bool LoopbackListener::alive() const
{
    // Signal 0 only tests for existence; without the check above zero, 0 would mean the caller's
    // own process group.
    return m_pid > 0 && ::kill(m_pid, 0) == 0;
}

} // namespace ferrolune::loopback
