// The store's observation loop over the real directory controller: a tick whose reads find what
// is already listed must not turn the store; a read that changed something still does.
#include "app/connections/LocalDirectoryController.h"
#include "app/store/ObservationLifecycle.h"
#include "app/store/PublishTurn.h"
#include "app/store/SessionSources.h"
#include "tests/app/connections/model/ScriptedReadSource.h"
#include "tests/core/connections/DirectorySessionFixture.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QSignalSpy>
#include <algorithm>
#include <gtest/gtest.h>

namespace ferrolune::directoryTickTest {
namespace {

using namespace Qt::StringLiterals;
using test::directorySession;

LocalDirectorySnapshot snapshotOf(QList<AgentSession> sessions, Instant readAt)
{
    LocalDirectorySnapshot snapshot;
    snapshot.sessions = std::move(sessions);
    snapshot.readAt = readAt;
    return snapshot;
}

class DirectoryTickTest : public ::testing::Test
{
protected:
    DirectoryTickTest()
    {
        auto controller = std::make_unique<LocalDirectoryController>(
            data, source, AgentInstallationScanner(home, QStringList{}, QStringList{}, {{u"HOME"_s, home}}),
            [] { return 1000.0; });
        directory = controller.get();
        fakes.services().directoryController = std::move(controller);
        // Connected before the start, as after a restart.
        for (const AgentProvider& provider : {AgentProvider::claude, AgentProvider::qwenCode}) {
            source->answer(provider, snapshotOf({directorySession(u"first"_s, 5, provider)}, 100));
            directory->setEnabled(true, provider);
        }
        fakes.build();
        fakes.store().observationLifecycle()->configureObservation(true, false, 60);
        // The store's installation scan at its start is announced too.
        waitForChanges(
            [this] { return listed(u"first"_s, AgentProvider::qwenCode) && !directory->scanning(); });
    }

    bool listed(const QString& title, const AgentProvider& provider)
    {
        const QList<AgentSession>& sessions = fakes.store().sessionSources()->sessions();
        return std::any_of(sessions.cbegin(), sessions.cend(), [&](const AgentSession& session) {
            return session.title == title && session.provider == provider;
        });
    }

    void waitForChanges(const std::function<bool()>& done)
    {
        QSignalSpy spy(directory, &LocalDirectoryControllerInterface::changed);
        while (!done())
            ASSERT_TRUE(spy.wait(10000));
    }

    test::TemporaryDirectory temporary;
    QString home = QString::fromStdString(temporary.file("home"));
    QString data = QString::fromStdString(temporary.file("data"));
    // No agent directory exists, as for an agent not yet used: every tick reads again.
    std::shared_ptr<test::ScriptedReadSource> source =
        std::make_shared<test::ScriptedReadSource>(QString::fromStdString(temporary.file("missing")));
    StoreOverFakes fakes{data};
    LocalDirectoryController* directory = nullptr;
};

TEST_F(DirectoryTickTest, OnlyAReadThatChangedSomethingTurnsTheStore)
{
    ASSERT_TRUE(listed(u"first"_s, AgentProvider::claude));
    const int claudeReads = source->reads(AgentProvider::claude);
    // Claude Code's directory holds what it held; Qwen Code's gained a session. Claude Code is
    // read first, so its result is in once Qwen Code's is.
    source->answer(AgentProvider::claude,
                   snapshotOf({directorySession(u"first"_s, 5, AgentProvider::claude)}, 160));
    source->answer(AgentProvider::qwenCode,
                   snapshotOf({directorySession(u"first"_s, 5, AgentProvider::qwenCode),
                               directorySession(u"second"_s, 6, AgentProvider::qwenCode)},
                              160));
    QSignalSpy changes(directory, &LocalDirectoryControllerInterface::changed);
    QSignalSpy derived(fakes.store().sessionSources(), &SessionSources::derivedStateChanged);
    QSignalSpy sessions(fakes.store().sessionSources(), &SessionSources::sessionsChanged);
    fakes.clock->advance(60);
    waitForChanges([this] { return listed(u"second"_s, AgentProvider::qwenCode); });
    StoreOverFakes::settle();

    EXPECT_EQ(source->reads(AgentProvider::claude), claudeReads + 1);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(derived.count(), 1);
    EXPECT_EQ(sessions.count(), 1);
    EXPECT_EQ(directory->states().value(AgentProvider::claude).lastReadAt, 100);
    EXPECT_EQ(directory->states().value(AgentProvider::qwenCode).lastReadAt, 160);
}

} // namespace
} // namespace ferrolune::directoryTickTest
