#pragma once

#include "testsupport/TemporaryDirectory.h"

#include <QByteArray>
#include <QObject>
#include <QSignalSpy>
#include <QString>
#include <functional>

namespace ferrolune::test {

// Waits for `signal` of `sender` until `done` holds, at most a minute of signals.
template <typename Sender, typename Signal>
bool waitFor(Sender* sender, Signal signal, const std::function<bool()>& done)
{
    QSignalSpy spy(sender, signal);
    for (int round = 0; round < 600 && !done(); ++round)
        spy.wait(100);
    return done();
}

// While it lives, HOME is an empty directory, so the login shells that run commands read no
// profile: the developer's (a version manager's set-up, racing with the shells beside it) would
// print into the commands' output.
class EmptyHome final
{
public:
    EmptyHome() : m_previous(qgetenv("HOME")) { qputenv("HOME", QByteArray::fromStdString(m_home.path())); }
    ~EmptyHome() { qputenv("HOME", m_previous); }
    EmptyHome(const EmptyHome&) = delete;
    EmptyHome& operator=(const EmptyHome&) = delete;

private:
    TemporaryDirectory m_home;
    QByteArray m_previous;
};

inline QString qPath(const TemporaryDirectory& directory, const std::string& relative = {})
{
    return QString::fromStdString(relative.empty() ? directory.path() : directory.file(relative));
}

} // namespace ferrolune::test
