#pragma once

#include "core/tools/LuneSavedPane.h"

#include <QString>

namespace ferrolune {

// The launch script of one terminal-workspace window: title the window after the workspace and
// the directory, change to the pane's directory, run its
// command once in a login shell and print its status, then stay in an interactive login shell.
// Written for the login shell that runs it (zsh or bash); its messages follow the interface
// language.
class LuneTerminalScript final
{
public:
    LuneTerminalScript() = delete;

    // Five lines, or eight when the command is not blank. `shell` is an absolute path of a bash
    // or zsh; `workspace` the workspace's name. Throws LuneLocalToolError invalid for a pane a
    // workspace may not hold.
    static QString make(const LuneSavedPane& pane, const QString& shell, const QString& workspace);
    // The window's title: "<workspace> - <directory>", without control characters.
    static QString title(const QString& workspace, const LuneSavedPane& pane);
};

} // namespace ferrolune
