#pragma once

#include "app/hooks/OfficialHookController.h"
#include "testsupport/TemporaryDirectory.h"

#include <QSignalSpy>
#include <optional>
#include <string>

namespace ferrolune::test {

// A test-made application: a bundle with the built relay tool and a "build-info.json" of the
// given profile, beside a data directory and a home of its own.
class HookBundle
{
public:
    HookBundle();

    std::string bundle() const { return m_directory.file("bundle"); }
    std::string dataDirectory() const { return m_directory.file("data"); }
    std::string home() const { return m_directory.file("home"); }
    std::string testHome() const { return dataDirectory() + "/hook-test-home"; }
    std::string claudeSettings() const { return testHome() + "/.claude/settings.json"; }

    // Rewrites build-info.json; `dataDirectory` absent leaves the key out.
    void stamp(const std::string& profile, const std::optional<std::string>& dataDirectory,
               const std::string& identifier = "app.ferrolune.Ferrolune") const;

    OfficialHookController::Location location(std::map<std::string, std::string> environment = {}) const;

    // Runs the command line the agent's settings hold for `event` with `input` on stdin, again
    // when a busy machine made the relay miss its deadline in `hooks`' data root.
    static void runHook(const OfficialHookController& hooks, const std::string& settingsPath,
                        const std::string& event, const std::string& input);

private:
    TemporaryDirectory m_directory;
};

// Waits until `done` holds, re-checking whenever `object` emits `signal`; false on time-out.
template <typename Object, typename Signal, typename Done>
bool waitUntil(Object* object, Signal signal, Done done, int milliseconds = 20000)
{
    QSignalSpy spy(object, signal);
    while (!done()) {
        if (!spy.wait(milliseconds))
            return done();
    }
    return true;
}

} // namespace ferrolune::test
