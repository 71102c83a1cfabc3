#pragma once

#include "core/codex/activity/CodexActivitySnapshot.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/fakecodex/FakeCodexScript.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ferrolune {

class StoreOverFakes;

// Codex as the store meets it: the scripted app-server it reads its overview from, over a Codex
// home of its own, and a session-log watcher whose reports the test writes. Made before build().
class CodexOverFake final
{
public:
    explicit CodexOverFake(StoreOverFakes& fakes);
    ~CodexOverFake();
    CodexOverFake(const CodexOverFake&) = delete;
    CodexOverFake& operator=(const CodexOverFake&) = delete;

    // The session the store lists for thread `uuid`.
    static QString sessionID(const std::string& uuid);
    // Reads one account with these threads, as the user's refresh does; true once connected and
    // the watcher follows their logs.
    bool connect(const std::vector<std::string>& uuids);
    // Reports what the watcher read of the followed logs, as the watcher does.
    void report(QHash<QString, CodexActivitySnapshot> activities);

    // The watcher as the store left it: its report, what it was told to follow (the latest
    // last), whether it was stopped.
    struct Watch
    {
        std::function<void(QHash<QString, CodexActivitySnapshot>)> report;
        QList<QHash<QString, QString>> configured;
        bool stopped = false;
    };
    const Watch& watch() const { return *m_watch; }

private:
    StoreOverFakes& m_fakes;
    test::TemporaryDirectory m_codexHome;
    test::TemporaryDirectory m_home;
    test::FakeCodexScript m_script;
    std::shared_ptr<Watch> m_watch;
};

} // namespace ferrolune
