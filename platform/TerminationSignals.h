#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace ferrolune {

// SIGTERM and SIGINT read on the main thread through a signalfd, so that a request to stop takes
// the same orderly road as Quit. The two signals must be blocked before any thread starts
// (`blockInProcess()` first thing in main); children started through ChildProcess get them
// back at their defaults.
class TerminationSignals final : public QObject
{
    Q_OBJECT

public:
    // Blocks SIGTERM and SIGINT in the calling thread, and so in every thread it starts later.
    static void blockInProcess();

    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    Q_DISABLE_COPY_MOVE(TerminationSignals)

    // False when no signalfd could be made; the signals then keep their default action.
    bool isListening() const { return m_descriptor >= 0; }

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPending();

    int m_descriptor = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace ferrolune
