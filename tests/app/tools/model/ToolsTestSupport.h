#pragma once

#include "testsupport/TemporaryDirectory.h"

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

inline QString qPath(const TemporaryDirectory& directory, const std::string& relative = {})
{
    return QString::fromStdString(relative.empty() ? directory.path() : directory.file(relative));
}

} // namespace ferrolune::test
