#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace ferrolune {

// SIGTERM and SIGINT brought to the main thread, so that a request to stop takes the same
// orderly road as Quit. The handler only writes the signal's number to a pipe; nothing is
// blocked, so programs we start keep both signals as they should. One object per process.
class TerminationSignals final : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    Q_DISABLE_COPY_MOVE(TerminationSignals)

    // False when no pipe could be made; the signals then keep their default action.
    bool isListening() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPending();

    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace ferrolune
