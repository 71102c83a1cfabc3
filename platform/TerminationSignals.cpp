#include "platform/TerminationSignals.h"

#include "hooksupport/PosixIO.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ferrolune {

namespace {

constexpr std::array<int, 2> handledSignals{SIGTERM, SIGINT};
// Read end, write end; -1 while no object listens.
int signalPipe[2] = {-1, -1};

extern "C" void forwardSignal(int signalNumber)
{
    const int saved = errno;
    const auto number = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a request to stop.
    [[maybe_unused]] const ssize_t written = PosixIO::writeSome(signalPipe[1], &number, 1);
    errno = saved;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action
    {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : handledSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TerminationSignals::readPending);
    setHandler(forwardSignal);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    setHandler(SIG_DFL);
    m_notifier.reset();
    for (int& descriptor : signalPipe) {
        ::close(descriptor);
        descriptor = -1;
    }
}

void TerminationSignals::readPending()
{
    unsigned char number = 0;
    while (PosixIO::readSome(signalPipe[0], &number, 1) == 1)
        Q_EMIT received(number);
}

} // namespace ferrolune
