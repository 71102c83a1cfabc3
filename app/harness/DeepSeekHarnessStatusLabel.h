#pragma once

#include <QString>

namespace ferrolune {

// The one-line live status of the dsh connection: which text, and whether it warns.
struct DeepSeekHarnessStatusLabel
{
    struct Input
    {
        bool enabled = false;
        bool credentialBusy = false;
        bool paused = false;
        bool statusReadLimited = false;
        bool connected = false;
        bool needsNewURL = false;
        bool hasError = false;
    };

    static QString text(const Input& input);
    // Amber while the connection has an error, whichever text shows.
    static bool warns(const Input& input) { return input.hasError; }
};

} // namespace ferrolune
