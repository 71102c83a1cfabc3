#include "DelegateFixture.h"
#include "NamedItem.h"
#include "app/QmlPlugins.h"
#include "app/shell/LuneMainMenu.h"
#include "app/shell/WorkbenchWindow.h"
#include "app/store/CodexConnection.h"
#include "app/store/CodexUsageHistoryControllerInterface.h"
#include "app/store/FerroluneStore.h"
#include "app/store/LocalAgentConnections.h"
#include "app/store/SessionSources.h"
#include "app/usage/UsageTrendChart.h"
#include "core/localization/LuneLocalization.h"
#include "core/usage/UsageLabels.h"
#include "hooksupport/Instant.h"
#include "testsupport/CodexCorpus.h"
#include "testsupport/fakecodex/FakeCodexScript.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <ctime>

namespace ferrolune::test::usageWalkTest {
namespace {

using namespace Qt::StringLiterals;

// The first shown item named `name` under `item`.
QQuickItem* find(QQuickItem* item, const QString& name)
{
    return namedItem(item, name, true);
}

// The workbench window of the application over a real store, with the fake `codex` answering.
class UsageWalk : public DelegateFixture
{
protected:
    void SetUp() override
    {
        // The corpus counts UTC days; the page counts the local days of TZ.
        qputenv("TZ", "UTC");
        tzset();
        sharedSettings = true;
        adjustStoreServices = [this](StoreServices& services) {
            services.codexExecutable = QString::fromStdString(FakeCodexScript::executable());
            services.environment.insert(u"CODEX_HOME"_s, codexHome());
            services.environment.insert(u"HOME"_s, home());
        };
        adjustShellServices = [this](ShellServices& services) {
            auto window = std::make_unique<WorkbenchWindow>([] {}, menu);
            workbench = window.get();
            services.workbench = std::move(window);
        };
        nlohmann::json answers;
        answers["account/read"] = nlohmann::json::array(
            {{{"result", {{"account", {{"type", "chatgpt"}, {"email", "someone@example.com"}}}}}}});
        answers["thread/list"] = nlohmann::json::array({{{"result", {{"data", nlohmann::json::array()}}}}});
        answers["account/rateLimits/read"] = nlohmann::json::array(
            {{{"result",
               {{"rateLimits", {{"primary", {{"usedPercent", 40}, {"windowDurationMins", 300}}}}}}}}});
        fake.write({{"answers", answers}});
    }

    // The language is the process's: the other tests read the one they started with.
    void TearDown() override
    {
        delegate.reset();
        LuneLocalization::shared().setSelection(startLanguage);
    }

    QString home() const { return QString::fromStdString(temporary.file("home")); }
    QString codexHome() const { return home() + u"/.codex"_s; }

    QQuickItem* item(const QString& name)
    {
        QQuickItem* found = nullptr;
        // Shown, laid out and enabled, so a click lands on it: the page follows the store a turn
        // later, and a button still showing the start-up read drops the click.
        const bool shown = QTest::qWaitFor(
            [&] {
                found = find(workbench->window()->contentItem(), name);
                return found && found->width() > 0 && found->isEnabled();
            },
            10000);
        return shown ? found : nullptr;
    }

    void click(QQuickItem* target, double fractionX = 0.5)
    {
        const QPointF point = target->mapToScene(QPointF(target->width() * fractionX, target->height() / 2));
        QTest::mouseClick(workbench->window(), Qt::LeftButton, {}, point.toPoint());
    }

    void hover(QQuickItem* target, QPointF point)
    {
        QTest::mouseMove(workbench->window(), target->mapToScene(point).toPoint());
    }

    const LuneLanguage startLanguage = LuneLocalization::shared().selection();
    FakeCodexScript fake;
    LuneMainMenu menu{LuneMainMenu::Actions{}};
    WorkbenchWindow* workbench = nullptr;
};

// A newcomer connects Codex on the trend tab and turns the token history on: the scan's counts
// rise until it settles, then each of the seven days shows the corpus's input + output and the
// seven-day figure their sum, in Chinese and in English.
TEST_F(UsageWalk, TheTrendShowsTheSevenDaysOfTheCodexHome)
{
    const Instant now = currentInstant();
    const CodexCorpus corpus =
        CodexCorpus::generate(codexHome().toStdString(), now, 20'000'000, 2'000'000, 4'000'000, 50);
    const HomeOverride homeOverride(home().toLocal8Bit());
    writeClaudeSession();
    LuneLocalization::shared().setSelection(LuneLanguage::simplifiedChinese);

    auto& launched = makeDelegate();
    ASSERT_EQ(launched.applicationDidFinishLaunching(), std::nullopt);
    FerroluneStore& store = *launched.store();
    store.localAgentConnections()->connectLocalAgent(AgentProvider::claude);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store.sessionSources()->showingDemoData(); }, 10000));
    launched.presentWorkbench();
    ASSERT_TRUE(QTest::qWaitFor([&] { return workbench->window() != nullptr; }, 10000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(workbench->window()));
    store.showPage(WorkbenchPage::usage);

    QQuickItem* tabs = item(u"usageTabs"_s);
    ASSERT_NE(tabs, nullptr);
    click(tabs, 0.75);
    ASSERT_EQ(tabs->property("selection").toString(), u"trend"_s);
    QQuickItem* connect = item(u"codexButton"_s);
    ASSERT_NE(connect, nullptr);
    click(connect);
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.codexConnection()->codexIsConnected(); }, 20000));
    QQuickItem* turnOn = item(u"tokenHistoryOn"_s);
    ASSERT_NE(turnOn, nullptr);
    click(turnOn);

    // The notice counts the files while the scan runs.
    CodexUsageHistoryControllerInterface& history = *store.services().codexUsageHistoryController;
    QStringList progress;
    const bool settled = QTest::qWaitFor(
        [&] {
            if (QQuickItem* text = find(workbench->window()->contentItem(), u"historyProgress"_s)) {
                const QString shown = text->property("text").toString();
                if (progress.isEmpty() || progress.constLast() != shown)
                    progress << shown;
            }
            const std::optional<TokenUsageHistory> snapshot = history.snapshot();
            return snapshot && !snapshot->isScanning && snapshot->days.size() == 7;
        },
        120000);
    const std::optional<TokenUsageHistory> seen = history.snapshot();
    ASSERT_TRUE(settled) << (seen ? seen->days.size() : -1) << " days, scanning "
                         << (seen && seen->isScanning) << ", files " << (seen ? seen->filesCompleted : -1)
                         << "/" << (seen ? seen->filesTotal : -1) << ", error "
                         << history.error().value_or(QString()).toStdString() << ", shown "
                         << progress.join(u" | "_s).toStdString() << ", setting "
                         << LuneAppSettings::shared().value().localTokenHistory.value_or(false);
    // "{done} / {total}" while scanning, the done count never going back.
    qint64 done = -1;
    const QRegularExpression counts(u"(\\d+) / (\\d+)"_s);
    for (const QString& shown : std::as_const(progress)) {
        const QRegularExpressionMatch match = counts.match(shown);
        if (!match.hasMatch())
            continue;
        const qint64 completed = match.captured(1).toLongLong();
        EXPECT_GE(completed, done) << progress.join(u" | "_s).toStdString();
        done = completed;
    }
    EXPECT_GE(done, 0) << "no count shown: " << progress.join(u" | "_s).toStdString();

    const TokenUsageHistory snapshot = *history.snapshot();
    std::int64_t sum = 0;
    for (int day = 0; day < 7; ++day) {
        EXPECT_EQ(snapshot.days[day].inputTokens, corpus.expected[std::size_t(day)].input);
        EXPECT_EQ(snapshot.days[day].outputTokens, corpus.expected[std::size_t(day)].output);
        sum += snapshot.days[day].totalTokens();
    }

    for (const auto& [language, localeName, dateFormat] :
         {std::tuple{LuneLanguage::simplifiedChinese, u"zh_CN"_s, u"MMMd日"_s},
          std::tuple{LuneLanguage::english, u"en_US"_s, u"MMM d"_s}}) {
        SCOPED_TRACE(localeName.toStdString());
        LuneLocalization::shared().setSelection(language);
        const QLocale locale(localeName);
        // Found afresh each time: the switch makes the trend's figures anew.
        const auto totalText = [&] {
            QQuickItem* total = item(u"historyTotal"_s);
            return total ? total->property("text").toString() : QString();
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return totalText() == UsageLabels::tokenLabel(sum); }, 5000))
            << totalText().toStdString();
        QQuickItem* chart = item(u"trendChart"_s);
        QQuickItem* plot = item(u"plot"_s);
        ASSERT_NE(chart, nullptr);
        ASSERT_NE(plot, nullptr);
        const QList<UsageTrendAxisLabel> days = chart->property("geometry").value<UsageTrendChart>().days;
        ASSERT_EQ(days.size(), 7);
        for (int day = 0; day < 7; ++day) {
            SCOPED_TRACE(day);
            hover(plot, QPointF(days[day].position, plot->height() / 2));
            const QDate date = QDateTime::fromSecsSinceEpoch(qint64(unixFromInstant(snapshot.days[day].date)),
                                                             QTimeZone::utc())
                                   .date();
            const QString dateText = locale.toString(date, dateFormat);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    QQuickItem* shown = find(chart, u"hoverDate"_s);
                    return shown && shown->property("text").toString() == dateText;
                },
                5000));
            QQuickItem* tokens = find(chart, u"hoverTokens"_s);
            ASSERT_NE(tokens, nullptr);
            EXPECT_EQ(tokens->property("text").toString(),
                      locale.toString(qlonglong(snapshot.days[day].totalTokens())));
        }
        hover(chart, QPointF(-40, -40));
    }
}

// The settings sheet's agents page is the one the workbench hands over, with its cards: a
// newcomer opens it from the sheet's sidebar and connects Claude Code from its card there.
TEST_F(UsageWalk, TheSettingsAgentsPageConnectsFromTheWorkbenchsCards)
{
    const HomeOverride homeOverride(home().toLocal8Bit());
    writeClaudeSession();
    auto& launched = makeDelegate();
    ASSERT_EQ(launched.applicationDidFinishLaunching(), std::nullopt);
    FerroluneStore& store = *launched.store();
    launched.presentWorkbench();
    ASSERT_TRUE(QTest::qWaitFor([&] { return workbench->window() != nullptr; }, 10000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(workbench->window()));
    ASSERT_TRUE(store.sessionSources()->showingDemoData());

    store.setShowSettings(true);
    // Clicked once the sheet has come in: its sidebar moves while it does.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QObject* shown = workbench->window()->findChild<QObject*>(u"settingsSheet"_s);
            return shown && shown->property("opened").toBool();
        },
        10000));
    QQuickItem* agents = item(u"page-agents"_s);
    ASSERT_NE(agents, nullptr);
    // The sidebar's column places its entries at the next frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return agents->parentItem()->height() > 0; }, 5000));
    click(agents);
    QQuickItem* sheet = item(u"contentPanel"_s);
    ASSERT_NE(sheet, nullptr);
    QQuickItem* connect = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem* grid = find(sheet, u"sourceGrid"_s);
            connect = grid ? find(grid, u"connectButton"_s) : nullptr;
            return find(sheet, u"headerCard"_s) && connect && connect->width() > 0 && connect->isEnabled();
        },
        10000));
    click(connect);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !store.sessionSources()->showingDemoData(); }, 10000));
}

// The connections page tells the store it is left as its view is destroyed: quitting while it
// shows must tear the window down before the store it calls.
TEST_F(UsageWalk, QuittingOnTheConnectionsPageTearsTheWindowDownFirst)
{
    const HomeOverride homeOverride(home().toLocal8Bit());
    auto& launched = makeDelegate();
    ASSERT_EQ(launched.applicationDidFinishLaunching(), std::nullopt);
    launched.presentWorkbench();
    ASSERT_TRUE(QTest::qWaitFor([&] { return workbench->window() != nullptr; }, 10000));
    launched.store()->setUtilityPage(WorkbenchUtilityPage::connections);
    ASSERT_NE(item(u"scanButton"_s), nullptr);
    delegate.reset();
}

} // namespace
} // namespace ferrolune::test::usageWalkTest
