/*
 * Wires a store to a scripted Codex process, a temporary data directory and a cache file, so that
 * a test can drive account and thread reads from start to finish. A test scripts the answers and
 * may seed the cache, then calls start(), which builds the store and waits for the cache load and
 * a running refresh to end. After that, read() triggers further refreshes. The cache helpers open
 * their own CodexCacheIO on the file, so they show what is on disk, not what the store holds.
 */
#pragma once

#include "core/codex/appserver/CodexAnswerFields.h"
#include "core/codex/cache/CodexCacheIO.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/fakecodex/FakeCodexScript.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QCoroTask>
#include <QTest>
#include <gtest/gtest.h>

namespace ferrolune::test {

// The store over a real data directory and cache, reading Codex from the scripted fake
// app-server, with a Codex home of its own.
class CodexStoreFixture : public ::testing::Test
{
protected:
    using Json = nlohmann::json;

    CodexStoreFixture()
    {
        fakes.services().codexExecutable = QString::fromStdString(FakeCodexScript::executable());
        // Both variables point into temporary directories, so a run does not depend on the Codex
        // home of the user who runs it.
        fakes.services().environment = {
            {QStringLiteral("CODEX_HOME"), QString::fromStdString(codexHome.path())},
            {QStringLiteral("HOME"), QString::fromStdString(home.path())}};
    }

    QString cacheFile() const { return QString::fromStdString(data.file("codex-connection.json")); }

    void writeCache(CodexConnectionArchive archive)
    {
        CodexCacheIO cache(cacheFile());
        // A failed ASSERT leaves just this helper; the calling test goes on unless it checks
        // HasFatalFailure().
        ASSERT_TRUE(QCoro::waitFor(cache.save(std::move(archive), 0)));
    }

    std::optional<CodexConnectionArchive> savedCache()
    {
        CodexCacheIO cache(cacheFile());
        return QCoro::waitFor(cache.load());
    }

    FerroluneStore& start()
    {
        FerroluneStore& store = fakes.build();
        // EXPECT, since ASSERT cannot be used in a function that returns a value: after a timeout
        // the test is marked failed but still gets its store.
        EXPECT_TRUE(fakes.waitForCacheLoad());
        EXPECT_TRUE(waitIdle());
        return store;
    }

    CodexConnection& codex() { return *fakes.store().codexConnection(); }

    bool waitIdle()
    {
        // Keeps the event loop running while it polls, for at most 10 seconds; returns at once
        // when no refresh is running.
        return QTest::qWaitFor([&] { return !codex().codexIsRefreshing(); }, 10000);
    }

    // Starts a read and waits for its outcome.
    void read(bool force = true)
    {
        // The wait covers this read only if the refreshing flag is already set when refreshCodex()
        // returns.
        codex().refreshCodex(force);
        ASSERT_TRUE(waitIdle());
    }

    static QString email() { return QStringLiteral("someone@example.com"); }
    static QString accountKey(const QString& address = email())
    {
        // The prefix is the account type script() answers with, so the default key matches its
        // default address.
        return CodexAnswerFields::digest(QStringLiteral("chatgpt:") + address);
    }

    static std::string uuid(int index)
    {
        // Holds 36 characters and the terminating null; uuid(7) ends in 000000000007, and an int
        // fits the 12 places.
        char text[37];
        std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", index);
        return text;
    }
    static QString sessionID(int index)
    {
        return QStringLiteral("codex-live:") + QString::fromStdString(uuid(index));
    }

    static Json thread(int index, double updatedAt = 1700000000)
    {
        // Shares uuid(index) with sessionID(), so thread(3) and cachedSession(3) stand for the
        // same conversation, while their differing titles tell which source a value came from.
        return {{"id", uuid(index)},
                {"updatedAt", updatedAt},
                {"name", "Thread " + std::to_string(index)},
                {"preview", "as listed"}};
    }

    // The fake answers for one account and these threads.
    void script(const std::vector<Json>& threads, const std::string& address = "someone@example.com")
    {
        Json answers;
        answers["account/read"] =
            Json::array({{{"result", {{"account", {{"type", "chatgpt"}, {"email", address}}}}}}});
        answers["thread/list"] = Json::array({{{"result", {{"data", threads}}}}});
        fake.write({{"answers", answers}});
    }

    int requests(const std::string& method) const
    {
        int count = 0;
        for (const std::string& sent : fake.methods())
            count += sent == method ? 1 : 0;
        return count;
    }

    static AgentSession cachedSession(int index, QList<ConversationMessage> messages = {})
    {
        AgentSession session;
        session.id = sessionID(index);
        session.title = QStringLiteral("cached");
        session.projectName = QStringLiteral("Codex");
        session.provider = AgentProvider::codex;
        session.summary = QStringLiteral("cached summary");
        session.updatedAt = 700000000;
        session.messages = std::move(messages);
        return session;
    }

    static ConversationMessage message(ConversationMessage::Role role, const QString& text)
    {
        ConversationMessage made;
        made.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        made.role = role;
        made.text = text;
        made.date = 700000000;
        return made;
    }

    // The directories are declared before `fakes`, which takes data.path() when it is constructed
    // and is destroyed before them.
    TemporaryDirectory data;
    TemporaryDirectory codexHome;
    TemporaryDirectory home;
    FakeCodexScript fake;
    StoreOverFakes fakes{QString::fromStdString(data.path())};
};

} // namespace ferrolune::test
