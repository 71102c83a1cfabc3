#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

namespace ferrolune {

// Opens a script in a window of the user's terminal emulator: `$TERMINAL`, else the first
// known terminal on PATH. Nothing is cached: every lookup reads the environment again.
class TerminalLauncher final
{
public:
    // A found terminal: the program and the arguments that come before the script's path.
    struct Terminal
    {
        QString program;
        QStringList arguments;

        friend bool operator==(const Terminal&, const Terminal&) = default;
    };

    // How long a handover may take: a terminal that still runs then has its window.
    static constexpr double handoverSeconds = 0.5;

    TerminalLauncher() = delete;

    // From this process's TERMINAL and PATH.
    static std::optional<Terminal> find();
    // `terminal`: one program name or path, or empty; `path`: a PATH value.
    static std::optional<Terminal> find(const QString& terminal, const QString& path);

    // Starts the terminal on `script` (the last argument, one word) in a session of its own.
    // True when it started and had not exited non-zero after `handoverSeconds`; never waits
    // longer. A terminal still running is reaped whenever it ends.
    static QCoro::Task<bool> launch(Terminal terminal, QString script);
};

} // namespace ferrolune
