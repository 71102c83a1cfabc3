/*
 * Points the process's standard error at a file and reads back what was added since the last call.
 * The original descriptor is kept aside, so that lines taken are echoed there and the destructor
 * can restore it.
 */
#include "StderrLines.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace ferrolune::test {

StderrLines::StderrLines(const QString& path)
{
    std::fflush(stderr);
    m_file = ::open(path.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    m_saved = ::dup(STDERR_FILENO);
    if (m_file >= 0 && m_saved >= 0)
        ::dup2(m_file, STDERR_FILENO);
}

StderrLines::~StderrLines()
{
    taken();
    if (m_saved >= 0) {
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    if (m_file >= 0)
        ::close(m_file);
}

QStringList StderrLines::taken()
{
    std::fflush(stderr);
    // A failed capture yields a line of its own, so it cannot pass for silence.
    if (m_file < 0)
        return {QStringLiteral("standard error could not be captured")};
    QByteArray written;
    char buffer[4096];
    for (;;) {
        // Reads at its own offset, leaving the descriptor's shared position alone.
        const ssize_t count = ::pread(m_file, buffer, sizeof buffer, m_read);
        if (count <= 0)
            break;
        written.append(buffer, count);
        m_read += count;
    }
    if (m_saved >= 0 && !written.isEmpty()) {
        [[maybe_unused]] const ssize_t echoed = ::write(m_saved, written.constData(), size_t(written.size()));
    }
    return QString::fromUtf8(written).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace ferrolune::test
