// A newcomer's first starts, with the application assembled as it runs: a home holding a Claude
// Code session folder, a Codex home and a `codex` command (the scripted fake app-server).
#include "DelegateFixture.h"
#include "app/connections/ConnectionsPageModel.h"
#include "app/connections/GettingStartedModel.h"
#include "app/store/FerroluneStore.h"
#include "app/workbench/FerroluneWorkbenchStore.h"
#include "testsupport/fakecodex/FakeCodexScript.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <sys/stat.h>

namespace ferrolune::test::newcomerRoadTest {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::json;

class NewcomerRoad : public DelegateFixture
{
protected:
    NewcomerRoad() : m_previousHome(qgetenv("HOME"))
    {
        // The Codex client looks for its command under the process's home, as the application does.
        qputenv("HOME", QFile::encodeName(home()));
        writeClaudeSession();
        QDir().mkpath(home() + u"/.codex"_s);
        QDir().mkpath(home() + u"/.local/bin"_s);
        const std::string codex = temporary.file("home/.local/bin/codex");
        writeFile(codex, readFile(FakeCodexScript::executable()));
        ::chmod(codex.c_str(), 0755);
        Json answers;
        answers["account/read"] = Json::array(
            {{{"result", {{"account", {{"type", "chatgpt"}, {"email", "someone@example.com"}}}}}}});
        answers["thread/list"] = Json::array({{{"result",
                                                {{"data",
                                                  {{{"id", "00000000-0000-4000-8000-000000000001"},
                                                    {"updatedAt", 1700000000},
                                                    {"name", "Codex thread"},
                                                    {"preview", "as listed"}}}}}}}});
        m_codex.write({{"answers", answers}});
    }
    ~NewcomerRoad() override { qputenv("HOME", m_previousHome); }

    QString home() const { return QString::fromStdString(temporary.file("home")); }

    static QStringList titles(FerroluneStore& store)
    {
        QStringList result;
        for (const AgentSession& session : store.sessionSources()->sessions())
            result.append(session.title);
        result.sort();
        return result;
    }

    FakeCodexScript m_codex;
    QByteArray m_previousHome;
};

TEST_F(NewcomerRoad, ConnectsBothFoundAgentsAndSkipsTheGuideNextTime)
{
    const QString claudeTitle = u"app · 0f8fad5b"_s;
    {
        auto& launched = makeDelegate();
        ASSERT_EQ(launched.applicationDidFinishLaunching(), std::nullopt);
        FerroluneStore& store = *launched.store();
        EXPECT_EQ(store.utilityPage(), WorkbenchUtilityPage::gettingStarted);
        FerroluneWorkbenchStore workbench(store, settings);
        ConnectionsPageModel page;
        page.setStore(&workbench);
        GettingStartedModel guide;
        guide.setProperty("store", QVariant::fromValue<WorkbenchStore*>(&workbench));

        // The guide's connections step lists what was found on this computer.
        const auto listed = [&] {
            QStringList providers;
            for (const AgentSourceCard& card : page.sources())
                providers.append(card.provider);
            return providers;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return listed().size() == 2; }, 10000))
            << listed().join(u' ').toStdString();
        EXPECT_EQ(listed(), (QStringList{u"codex"_s, u"claude"_s}));

        // Codex's button is off while its cache loads at start.
        const auto connectable = [&](const QString& provider) {
            for (const AgentSourceCard& card : page.sources()) {
                if (card.provider == provider)
                    return card.connectEnabled;
            }
            return false;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return connectable(u"codex"_s); }, 10000));
        page.sourceConnect(u"codex"_s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return titles(store).contains(u"Codex thread"_s); }, 15000))
            << store.codexConnection()->codexConnectionStatus().toStdString();
        page.sourceConnect(u"claude"_s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return titles(store).contains(claudeTitle); }, 15000))
            << titles(store).join(u", "_s).toStdString();
        EXPECT_FALSE(store.sessionSources()->showingDemoData());

        // The connection check finds both agents and names no path of the home.
        page.copyCheck();
        const QString check = QGuiApplication::clipboard()->text();
        EXPECT_TRUE(check.contains(u"\ncodex: detected=true; installed=true; commandFound=true;"_s))
            << check.toStdString();
        EXPECT_TRUE(check.contains(u"\nclaude: detected=true;"_s) && check.contains(u"savedRows=1;"_s))
            << check.toStdString();
        EXPECT_FALSE(check.contains(home())) << check.toStdString();

        guide.advance();
        guide.advance();
        guide.advance();
        EXPECT_EQ(store.utilityPage(), std::nullopt);
        EXPECT_EQ(store.page(), WorkbenchPage::sessions);
        delegate.reset();
    }
    auto& restarted = makeDelegate();
    ASSERT_EQ(restarted.applicationDidFinishLaunching(), std::nullopt);
    FerroluneStore& store = *restarted.store();
    // No guide any more: the workbench opens on the store's first main page.
    EXPECT_EQ(store.utilityPage(), std::nullopt);
    // Claude Code's session shows at once, before its folder is read again.
    EXPECT_TRUE(titles(store).contains(claudeTitle)) << titles(store).join(u", "_s).toStdString();
}

} // namespace
} // namespace ferrolune::test::newcomerRoadTest
