#pragma once

#include <QCoroSignal>
#include <QObject>

namespace ferrolune {

// The end of one background step that later steps wait for.
class DeepSeekHarnessCompletion final : public QObject
{
    Q_OBJECT

public:
    DeepSeekHarnessCompletion() = default;
    Q_DISABLE_COPY_MOVE(DeepSeekHarnessCompletion)

    bool isDone() const { return m_done; }
    void finish()
    {
        m_done = true;
        Q_EMIT finished();
    }

Q_SIGNALS:
    void finished();

private:
    bool m_done = false;
};

} // namespace ferrolune
