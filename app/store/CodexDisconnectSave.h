#pragma once

#include <QObject>

namespace ferrolune {

// The save of the last Codex disconnection, which the quit path may await after it started.
class CodexDisconnectSave final : public QObject
{
    Q_OBJECT

public:
    CodexDisconnectSave() = default;
    Q_DISABLE_COPY_MOVE(CodexDisconnectSave)

    bool finished = false;
    bool saved = false;

    void finish(bool result)
    {
        saved = result;
        finished = true;
        Q_EMIT done();
    }

Q_SIGNALS:
    void done();
};

} // namespace ferrolune
