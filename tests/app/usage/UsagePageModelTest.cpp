/*
 * Checks what the usage page, its cards and one panel card say for a given state. Most tests write
 * a state into the fake store's `next`, call publish() and read the texts and flags from the
 * models; button presses are checked through the intents recorded in the store's `calls`. The
 * empty page is tested over every combination of its causes, with the expected words worked out by
 * separate functions here. Whether a build reads the vendors' quota depends on two environment
 * variables, which a scoped helper sets.
 */
#include "app/usage/UsagePageModel.h"

#include "app/usage/AccountUsageController.h"
#include "app/usage/UsageCardsModel.h"
#include "core/localization/LuneLocalization.h"
#include "core/panel/AgentPanelOverview.h"
#include "core/usage/AccountUsageHTTP.h"
#include "tests/core/localization/ChineseText.h"
#include "tests/core/storage/ScopedLanguage.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/StoreOverFakes.h"
#include "testsupport/workbench/FakeWorkbenchStore.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace ferrolune::test::usagePageModelTest {
namespace {

using namespace Qt::StringLiterals;

class UsagePageModelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StoreOverFakes::ensureApplication(); }

    UsagePageModelTest() { model.setStore(&store); }

    // Takes one field from every row in the model's order, so comparing the list also checks how
    // many rows there are and how they are sorted.
    QStringList rowField(QString UsageAccountConnection::*field) const
    {
        QStringList values;
        for (const UsageAccountConnection& row : model.providers())
            values.append(row.*field);
        return values;
    }

    // The model is given a pointer to the store, so the store is declared first and destroyed
    // last.
    FakeWorkbenchStore store;
    UsagePageModel model;
};

UsageSnapshot snapshotOf(const AgentProvider& provider, bool demo = false)
{
    UsageSnapshot snapshot;
    snapshot.provider = provider;
    snapshot.accountLabel = u"acct"_s;
    snapshot.isDemo = demo;
    return snapshot;
}

// The defaults give an account with no read under way, no snapshot and no error. With `enabled`
// set, that is a connection still waiting for its first result.
AccountUsageState account(bool enabled, bool refreshing = false,
                          std::optional<UsageSnapshot> snapshot = std::nullopt,
                          std::optional<QString> error = std::nullopt,
                          std::optional<AccountUsageRecovery> recovery = std::nullopt)
{
    AccountUsageState state;
    state.enabled = enabled;
    state.refreshing = refreshing;
    state.snapshot = std::move(snapshot);
    state.error = std::move(error);
    state.recovery = recovery;
    return state;
}

// A build that names the vendors' quota services, as one that reads their quota is made.
class QuotaServicesNamed
{
public:
    QuotaServicesNamed()
    {
        qputenv("FerroluneKimiCodeUsageHost", "usage.kimi.example");
        qputenv("FerroluneWorkBuddyUsageHost", "billing.workbuddy.example");
    }
    // Unsets the variables instead of restoring earlier values, so two of these must not be
    // nested: the inner one would end the outer one's effect.
    ~QuotaServicesNamed()
    {
        qunsetenv("FerroluneKimiCodeUsageHost");
        qunsetenv("FerroluneWorkBuddyUsageHost");
    }
    Q_DISABLE_COPY_MOVE(QuotaServicesNamed)
};

// A row shows for a provider whose credential file is readable or whose connection is on.
TEST_F(UsagePageModelTest, RowsFollowTheReadersCredentialFiles)
{
    TemporaryDirectory home;
    const QString root = QString::fromStdString(home.path());
    QDir(root).mkpath(u".kimi/credentials"_s);
    QFile credential(root + u"/.kimi/credentials/kimi-code.json"_s);
    ASSERT_TRUE(credential.open(QIODevice::WriteOnly));
    credential.write(R"({"access_token":"k"})");
    // Closing flushes the content; until then the reader could find an empty file.
    credential.close();
    // Builds a new reader and controller on each call, so the second call cannot reuse what the
    // first one found. The controller is never switched to active, so it is asked for availability
    // alone and its clock can stay at 0.
    const auto availability = [&] {
        AccountUsageReader reader(root, std::make_shared<AccountUsageHTTP>(), {});
        AccountUsageController controller(root + u"/data"_s, std::move(reader), [] { return 0.0; });
        QHash<AgentProvider, bool> available;
        for (const AgentProvider& provider : AccountUsageReader::providers())
            available.insert(provider, controller.isAvailable(provider));
        return available;
    };

    store.next.page<UsageIntents>().isAvailable = availability();
    store.publish();
    EXPECT_EQ(rowField(&UsageAccountConnection::provider), QStringList{AgentProvider::kimiCode.rawValue()});
    // The state has no entry for this account. Availability alone brings up the row, and it reads
    // as not connected.
    EXPECT_EQ(rowField(&UsageAccountConnection::status), QStringList{u"未连接额度"_s});
    EXPECT_EQ(rowField(&UsageAccountConnection::button), QStringList{u"连接"_s});

    QFile::remove(credential.fileName());
    store.next.page<UsageIntents>().isAvailable = availability();
    store.publish();
    EXPECT_TRUE(model.providers().isEmpty());

    // An enabled connection keeps its row without a credential file.
    store.next.page<UsageIntents>().accountUsageStates.insert(AgentProvider::workBuddy, account(true));
    store.publish();
    // The last availability was false for both providers, so this row comes from the enabled
    // connection alone.
    EXPECT_EQ(rowField(&UsageAccountConnection::provider), QStringList{AgentProvider::workBuddy.rawValue()});
}

TEST_F(UsagePageModelTest, StatusAndButtonOfARow)
{
    struct Case
    {
        const char* name;
        bool usageOn;
        AccountUsageState state;
        QString status;
        QString button;
        bool enabled;
        // The intent the button must send. Every case with an enabled button needs one, since it
        // is dereferenced below without a check.
        std::optional<WorkbenchIntent> call;
    };
    // The button's label follows the connection: refresh when it is on, connect when it is off,
    // even while reading is paused. A pause or a read under way disables the button, except that
    // an account that is off has no read to wait for. For the status a pause comes first: "paused
    // wins" is also refreshing and still says paused.
    const Case cases[] = {
        {"paused wins", false, account(true, true), u"额度读取已暂停"_s, u"刷新"_s, false, {}},
        {"reading", true, account(true, true), u"正在读取额度"_s, u"刷新"_s, false, {}},
        {"updated", true, account(true, false, snapshotOf(AgentProvider::kimiCode)), u"额度已更新"_s,
         u"刷新"_s, true, WorkbenchIntent::refreshAccountUsage},
        {"unavailable", true, account(true), u"额度暂不可用"_s, u"刷新"_s, true,
         WorkbenchIntent::refreshAccountUsage},
        {"off", true, account(false), u"未连接额度"_s, u"连接"_s, true, WorkbenchIntent::connectLocalAgent},
        {"off and paused", false, account(false), u"额度读取已暂停"_s, u"连接"_s, false, {}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        store.next.page<UsageIntents>().observationUsageEnabled = item.usageOn;
        store.next.page<UsageIntents>().isAvailable = {{AgentProvider::kimiCode, true}};
        store.next.page<UsageIntents>().accountUsageStates = {{AgentProvider::kimiCode, item.state}};
        store.publish();
        // Stops the test before front() is called on an empty list.
        ASSERT_EQ(model.providers().size(), 1);
        const UsageAccountConnection row = model.providers().front();
        EXPECT_EQ(row.status, item.status);
        EXPECT_EQ(row.button, item.button);
        EXPECT_EQ(row.buttonEnabled, item.enabled);
        // The store keeps calls across cases, so each case must start from an empty list to see
        // its own press alone.
        store.calls.clear();
        if (item.enabled) {
            model.pressProvider(u"kimi-code"_s);
            EXPECT_EQ(store.calls, (QList<WorkbenchCall>{{*item.call, {u"kimi-code"_s}}}));
        }
    }
}

TEST_F(UsagePageModelTest, RecoveryActions)
{
    // With the services named, the Kimi Code row shows the account's own error, which is none
    // here, and not the message for a quota this build does not read.
    const QuotaServicesNamed named;
    store.next.page<UsageIntents>().accountUsageStates = {
        {AgentProvider::workBuddy,
         account(true, false, std::nullopt, u"积分"_s, AccountUsageRecovery::workBuddyCredits)},
        {AgentProvider::kimiCode,
         account(true, false, std::nullopt, std::nullopt, AccountUsageRecovery::kimiCodeLogin)}};
    store.publish();
    // No availability is set; both rows are there because their connections are on. The expected
    // lists have WorkBuddy first.
    EXPECT_EQ(rowField(&UsageAccountConnection::recoveryText),
              (QStringList{u"在 WorkBuddy 查看积分"_s, u"恢复 Kimi Code 额度"_s}));
    EXPECT_EQ(rowField(&UsageAccountConnection::error), (QStringList{u"积分"_s, QString()}));
    // The two recoveries act differently: one asks to open the other application, the other merely
    // copies a command for the user to run.
    model.openWorkBuddy();
    model.copyKimiLogin();
    EXPECT_EQ(store.calls, (QList<WorkbenchCall>{{WorkbenchIntent::openLocalAgent, {u"workbuddy"_s}},
                                                 {WorkbenchIntent::copyText, {u"kimi login"_s}}}));
}

// A build that names no Kimi Code quota service does not read its quota: the page's row and the
// panel's card say so in the same words, whatever the account's last error; a build that names
// one shows the account's own error and the card its own fallback.
TEST_F(UsagePageModelTest, AQuotaThisBuildDoesNotReadIsSaidAlikeOnThePageAndThePanel)
{
    const QString notRead = u"此来源暂未支持账户额度。"_s;
    const QString failed = u"额度读取失败，请稍后刷新。"_s;
    store.next.page<UsageIntents>().accountUsageStates = {
        {AgentProvider::kimiCode, account(true, false, std::nullopt, failed)}};
    store.publish();
    AgentPanelInput kimi;
    kimi.connection = LocalAgentConnection(AgentProvider::kimiCode);
    kimi.connection.isEnabled = true;
    kimi.runtimeEnabled = true;
    kimi.quotaSupported = true;
    kimi.quotaEnabled = true;
    kimi.quotaIssue = failed;
    LiveTaskDetail running;
    running.id = u"k"_s;
    running.provider = AgentProvider::kimiCode;
    running.phase = SessionPhase::running;
    // Captures `kimi` by reference and computes the card at each call, so the same input can be
    // tried with and without named services. Any count other than one row gives an empty string,
    // which fails the comparison instead of reading front() of an empty list.
    const auto card = [&] {
        const QList<AgentPanelOverview> rows = AgentPanelOverview::make({kimi}, {}, {running}, 0);
        return rows.size() == 1 ? rows.front().quotaFallback : QString();
    };

    EXPECT_EQ(rowField(&UsageAccountConnection::error), QStringList{notRead});
    EXPECT_EQ(card(), notRead);

    // From here to the end of the test the services are named. The page now passes on the
    // account's new error word for word, while the card, whose quotaIssue is still the earlier
    // failure, shows its short fallback.
    const QuotaServicesNamed named;
    const QString changed = u"来源返回的额度格式已变化，未显示旧余额。"_s;
    store.next.page<UsageIntents>().accountUsageStates = {
        {AgentProvider::kimiCode, account(true, false, std::nullopt, changed)}};
    store.publish();
    EXPECT_EQ(rowField(&UsageAccountConnection::error), QStringList{changed});
    EXPECT_EQ(card(), u"额度读取失败"_s);
}

// What an empty page can hold of each source.
enum class CodexFact
{
    off,
    // Reading and failed concern the connection itself, so Codex does not count as connected in
    // either.
    reading,
    failed,
    // From here on Codex is connected; the two history values add a history read that is under way
    // or has failed.
    connected,
    historyReading,
    historyFailed,
};
// Off means no account entry at all. The others are an enabled account without a snapshot: waiting
// has neither a read nor an error, and unsupported differs from failed in its error text and in
// that no quota service is named.
enum class KimiFact
{
    off,
    waiting,
    reading,
    failed,
    unsupported,
};

// One combination of causes. publish() turns it into a store state, and quotaCause() or
// trendCause() into the words expected for it.
struct EmptyPage
{
    bool trend = false;
    bool paused = false;
    CodexFact codex = CodexFact::off;
    KimiFact kimi = KimiFact::off;
    bool claudeQuota = false;
    // Agents connected that give no quota here.
    bool others = false;

    bool codexConnected() const
    {
        return codex == CodexFact::connected || codex == CodexFact::historyReading ||
               codex == CodexFact::historyFailed;
    }
};

// GoogleTest finds this function by argument-dependent lookup, and the trace of a failing
// combination then spells out its fields.
void PrintTo(const EmptyPage& page, std::ostream* out)
{
    *out << (page.trend ? "trend" : "quota") << " paused " << page.paused << " codex " << int(page.codex)
         << " kimi " << int(page.kimi) << " claude quota " << page.claudeQuota << " others " << page.others;
}

// Gives 2 × 2 × 6 × 5 × 2 × 2 = 480 pages. They are filled by position, so the order of values in
// append() must follow the order of the fields in EmptyPage.
QList<EmptyPage> everyEmptyPage()
{
    QList<EmptyPage> pages;
    for (const bool trend : {false, true})
        for (const bool paused : {false, true})
            for (const CodexFact codex :
                 {CodexFact::off, CodexFact::reading, CodexFact::failed, CodexFact::connected,
                  CodexFact::historyReading, CodexFact::historyFailed})
                for (const KimiFact kimi : {KimiFact::off, KimiFact::waiting, KimiFact::reading,
                                            KimiFact::failed, KimiFact::unsupported})
                    for (const bool claudeQuota : {false, true})
                        for (const bool others : {false, true})
                            pages.append({trend, paused, codex, kimi, claudeQuota, others});
    return pages;
}

const QString pausedWords = u"用量观察已暂停，在功能设置开启用量后可读取。"_s;

// What the quota tab must say: the first real cause, in the order a person can act on it.
QString quotaCause(const EmptyPage& page)
{
    // A pause hides every other cause: a paused page with a failed Codex connection speaks only of
    // the pause.
    if (page.paused)
        return pausedWords;
    // A read under way outranks a failure, even of the other source: with Codex failed and Kimi
    // Code reading, the page says it is reading.
    if (page.codex == CodexFact::reading || page.kimi == KimiFact::reading)
        return u"正在读取账户用量"_s;
    if (page.codex == CodexFact::failed || page.kimi == KimiFact::failed)
        return u"额度读取失败，原因见上方。"_s;
    // A failed or unfinished token history counts here as plainly connected, because it says
    // nothing about quota. This also goes before the unsupported case: Codex connected beside an
    // unsupported Kimi Code gives this text.
    if (page.codexConnected() || page.kimi == KimiFact::waiting || page.claudeQuota)
        return u"来源暂未提供可用额度"_s;
    if (page.kimi == KimiFact::unsupported)
        return u"此来源暂未支持账户额度。"_s;
    // Reached when the other agents are the sole connections; without them nothing is connected
    // and the last text invites the user to connect a source.
    if (page.others)
        return u"已连接的来源都未接入额度；仅支持目录的来源不会显示额度，这不代表连接失败。"_s;
    return u"连接来源后，查看它提供的额度"_s;
}

// The trend is Codex's token history alone.
QString trendCause(const EmptyPage& page)
{
    if (page.paused)
        return pausedWords;
    // Kimi Code, Claude's quota and the other agents play no part: with Codex off, a failed Kimi
    // Code read still leads to the advice to connect Codex. The switch has no default, so a
    // compiler can warn about an enumerator added later.
    switch (page.codex) {
    case CodexFact::reading:
    case CodexFact::historyReading:
        return u"正在读取 Codex 的用量记录"_s;
    case CodexFact::failed:
    case CodexFact::historyFailed:
        return u"用量记录读取失败，原因见上方。"_s;
    case CodexFact::connected:
        return u"此来源还未提供用量记录"_s;
    case CodexFact::off:
        break;
    }
    return u"Token 趋势来自 Codex 的用量记录，连接 Codex 后即可查看"_s;
}

// The store's state for `page`, with no snapshot.
void publish(FakeWorkbenchStore& store, const EmptyPage& page)
{
    UsageIntents::State& usage = store.next.page<UsageIntents>();
    // Clears what the previous combination left, so the lines below need to set only what applies.
    // The window's codexIsConnected is not part of this state and is therefore written on every
    // call.
    usage = {};
    usage.tab = page.trend ? UsageTab::trend : UsageTab::quota;
    usage.observationUsageEnabled = !page.paused;
    store.next.window.codexIsConnected = page.codexConnected();
    usage.codexIsRefreshing = page.codex == CodexFact::reading;
    if (page.codex == CodexFact::failed)
        usage.codexConnectionError = u"连接失败"_s;
    // A nonzero count of bytes left is how the state tells that the history is still being read.
    if (page.codex == CodexFact::historyReading)
        usage.historyBytesLeft = 4096;
    if (page.codex == CodexFact::historyFailed)
        usage.historyError = u"历史不可用"_s;
    std::optional<QString> kimiError;
    if (page.kimi == KimiFact::failed)
        kimiError = u"额度读取失败，请检查网络后刷新。"_s;
    else if (page.kimi == KimiFact::unsupported)
        kimiError = u"此来源暂未支持账户额度。"_s;
    // For off the entry is left out rather than inserted as disabled.
    if (page.kimi != KimiFact::off)
        usage.accountUsageStates = {{AgentProvider::kimiCode,
                                     account(true, page.kimi == KimiFact::reading, std::nullopt, kimiError)}};
    usage.claudeQuotaEnabled = page.claudeQuota;
    // Lists a source once it is connected, whatever its quota does: a failed or unsupported Kimi
    // Code is included. Claude's quota switch adds nothing here, so it can be on while this list
    // is empty.
    if (page.codexConnected())
        usage.connectedSources.append(AgentProvider::codex);
    if (page.kimi != KimiFact::off)
        usage.connectedSources.append(AgentProvider::kimiCode);
    if (page.others)
        usage.connectedSources.append({AgentProvider::claude, AgentProvider::openCode});
    store.publish();
}

// Every combination of what the page reads while it has no snapshot: each names its real cause,
// in both languages.
TEST_F(UsagePageModelTest, EveryEmptyStateNamesItsRealCause)
{
    // The exact words are checked in Chinese. The English round goes through the same pages but
    // checks only that no Chinese is left in the title or detail, then moves on.
    for (const LuneLanguage language : {LuneLanguage::simplifiedChinese, LuneLanguage::english}) {
        const ScopedLanguage shown(language);
        for (const EmptyPage& page : everyEmptyPage()) {
            SCOPED_TRACE(::testing::PrintToString(page));
            // A build reads Kimi Code's quota only when it names the vendor's service.
            std::optional<QuotaServicesNamed> named;
            // Has to happen before publish(). The optional ends with each round and unsets the
            // variables, so an unsupported page never inherits them from the page before.
            if (page.kimi != KimiFact::unsupported)
                named.emplace();
            publish(store, page);
            const UsageEmptyState empty = model.emptyState();
            if (language == LuneLanguage::english) {
                EXPECT_FALSE(hasChinese(empty.title + empty.detail)) << empty.detail.toStdString();
                continue;
            }
            EXPECT_FALSE(model.hasUsage());
            EXPECT_EQ(empty.title.toStdString(), page.trend ? "暂无 Token 趋势" : "暂无可用额度");
            EXPECT_EQ(empty.detail.toStdString(),
                      (page.trend ? trendCause(page) : quotaCause(page)).toStdString());
            // The offer to connect Codex depends on the connection alone and stays during a pause.
            // A connection attempt under way disables it without hiding it.
            EXPECT_EQ(empty.connectCodexVisible, !page.codexConnected());
            EXPECT_EQ(empty.connectCodexEnabled, page.codex != CodexFact::reading);
            // Without a snapshot the trend tab shows no token history notice.
            EXPECT_FALSE(model.noticeVisible());
        }
    }
    // The counterpart to the loop: with a Codex snapshot listed, the trend tab does show the
    // notice.
    store.next.page<UsageIntents>() = {};
    store.next.page<UsageIntents>().tab = UsageTab::trend;
    store.next.window.codexIsConnected = true;
    store.next.page<UsageIntents>().usage = {snapshotOf(AgentProvider::codex)};
    store.publish();
    EXPECT_TRUE(model.noticeVisible());
}

TEST_F(UsagePageModelTest, CodexLine)
{
    store.next.window.codexConnectionStatus = u"已连接"_s;
    store.next.window.codexIsConnected = true;
    // A refresh and a history error at the same time: the button turns to reading and is disabled,
    // while the history error is still shown.
    store.next.page<UsageIntents>().codexIsRefreshing = true;
    store.next.page<UsageIntents>().historyError = u"历史不可用"_s;
    store.publish();
    UsageCodexStatus line = model.codexLine();
    EXPECT_EQ(line.status, u"Codex · 已连接"_s);
    EXPECT_EQ(line.button, u"读取中"_s);
    EXPECT_FALSE(line.buttonEnabled);
    EXPECT_EQ(line.historyError, u"历史不可用"_s);

    // Disconnected with a listed Codex snapshot: the note, unless an error is shown instead.
    store.next.window.codexIsConnected = false;
    store.next.page<UsageIntents>().codexIsRefreshing = false;
    store.next.page<UsageIntents>().usage = {snapshotOf(AgentProvider::codex)};
    store.publish();
    line = model.codexLine();
    EXPECT_EQ(line.button, u"连接 Codex"_s);
    EXPECT_EQ(line.note, u"显示上次读取的额度；重新连接后更新。"_s);
    // The error takes the place of the note, although the snapshot that called for the note is
    // still listed.
    store.next.page<UsageIntents>().codexConnectionError = u"读取失败"_s;
    store.publish();
    line = model.codexLine();
    EXPECT_EQ(line.warning, u"读取失败"_s);
    EXPECT_TRUE(line.note.isEmpty());
    model.pressCodex();
    // The calls were not cleared during this test, so this also shows that nothing before the
    // press sent an intent.
    EXPECT_EQ(store.calls, (QList<WorkbenchCall>{{WorkbenchIntent::refreshCodex, {true}}}));
}

TEST_F(UsagePageModelTest, DemoHidesTheCodexLineSampleAndNotice)
{
    store.next.window.codexIsConnected = true;
    store.next.page<UsageIntents>().claudeQuotaEnabled = true;
    store.next.page<UsageIntents>().usage = {snapshotOf(AgentProvider::codex)};
    model.setPage(u"trend"_s);
    store.publish();
    // All three are visible first, so their disappearance below can come only from the demo flag,
    // the one thing changed in between.
    EXPECT_TRUE(model.codexLine().visible);
    EXPECT_TRUE(model.quotaSampleVisible());
    EXPECT_TRUE(model.noticeVisible());
    store.next.sessions.showingDemoData = true;
    store.publish();
    EXPECT_FALSE(model.codexLine().visible);
    EXPECT_FALSE(model.quotaSampleVisible());
    EXPECT_FALSE(model.noticeVisible());
}

TEST_F(UsagePageModelTest, NoticeSwitchesTheTokenHistory)
{
    EXPECT_FALSE(model.noticeOn());
    model.setTokenHistory(true);
    // The switch shows at once, without a publish() by the test, and the intent is sent as well.
    EXPECT_TRUE(model.noticeOn());
    EXPECT_EQ(store.calls, (QList<WorkbenchCall>{{WorkbenchIntent::setLocalTokenHistory, {true}}}));
}

// Which card tells that its source is disconnected.
TEST_F(UsagePageModelTest, CardConnectionBySnapshotKind)
{
    UsageIntents::State state;
    state.codexIsConnected = true;
    state.accountUsageStates = {
        {AgentProvider::kimiCode, account(true, false, snapshotOf(AgentProvider::kimiCode))},
        {AgentProvider::workBuddy, account(true)}};
    // Demo data has no source to be connected to, so the answer is neither true nor false, even
    // with Codex connected.
    EXPECT_EQ(UsageCardsModel::isConnected(snapshotOf(AgentProvider::codex, true), state), std::nullopt);
    EXPECT_EQ(UsageCardsModel::isConnected(snapshotOf(AgentProvider::codex), state), true);
    EXPECT_EQ(UsageCardsModel::isConnected(snapshotOf(AgentProvider::claude), state), false);
    state.claudeQuotaConnected = true;
    EXPECT_EQ(UsageCardsModel::isConnected(snapshotOf(AgentProvider::claude), state), true);
    // For an account provider, being switched on is not enough: Kimi Code has a snapshot in its
    // state and counts as connected, while WorkBuddy is enabled without one and does not. A
    // provider with no state at all counts as disconnected.
    EXPECT_EQ(UsageCardsModel::isConnected(snapshotOf(AgentProvider::kimiCode), state), true);
    EXPECT_EQ(UsageCardsModel::isConnected(snapshotOf(AgentProvider::workBuddy), state), false);
    EXPECT_EQ(UsageCardsModel::isConnected(snapshotOf(AgentProvider::geminiCLI), state), false);
}

TEST_F(UsagePageModelTest, ResetLabels)
{
    const WorkbenchSettingsState settings;
    QuotaWindow window;
    const Instant now = 800'000'000;
    struct Case
    {
        const char* name;
        std::optional<Instant> resetsAt;
        std::optional<QString> unit;
        QString expected;
    };
    // Hours are rounded up: 1800 s is within one hour, and 3601 s, one second past the hour,
    // already gives 2. A time in the past is not counted down but shown as waiting for an update.
    // Without a time, an amount unit changes the text from an unknown reset to an expiry set by
    // the source.
    const Case cases[] = {
        {"absent", std::nullopt, std::nullopt, u"重置时间未知"_s},
        {"absent with a unit", std::nullopt, u"credits"_s, u"到期时间以来源账户为准"_s},
        {"30 minutes", now + 1800, std::nullopt, u"1 小时内重置"_s},
        {"3601 s", now + 3601, std::nullopt, u"2 小时后重置"_s},
        {"past", now - 5, std::nullopt, u"等待重置时间更新"_s},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        window.resetsAt = item.resetsAt;
        window.amountUnit = item.unit;
        EXPECT_EQ(UsageCardsModel::resetLabel(window, true, now, settings), item.expected);
    }
    // The window is now the same as in the "absent" case, which gave a text; the false argument
    // alone empties the label.
    window.resetsAt.reset();
    EXPECT_EQ(UsageCardsModel::resetLabel(window, false, now, settings), QString());
}

TEST_F(UsagePageModelTest, CardShowsDataLiterallyWithoutTheDemoSuffix)
{
    UsageCardsModel cards;
    UsageSnapshot demo = snapshotOf(AgentProvider::codex, true);
    // The label keeps its angle brackets as plain characters, and only the demo suffix at its end
    // is dropped.
    demo.accountLabel = u"<b>x</b> · 示例"_s;
    UsageSnapshot counted = snapshotOf(AgentProvider::kimiCode);
    // Shown shortened to two decimals as 2.50 M, with the exact 2,500,000 in the tooltip.
    counted.dailyTokens = 2'500'000;
    counted.tokenHistory = TokenUsageHistory{};
    store.next.page<UsageIntents>().usage = {demo, counted};
    store.publish();
    // The store is attached after publish(), so the cards must take up the state already there
    // without waiting for another change.
    cards.setStore(&store);
    ASSERT_EQ(cards.rowCount(), 2);
    const auto role = [&](int row, int which) { return cards.data(cards.index(row), which).toString(); };
    EXPECT_EQ(role(0, UsageCardsModel::AccountLabelRole), u"<b>x</b>"_s);
    EXPECT_EQ(role(0, UsageCardsModel::ReadTextRole), u"示例额度"_s);
    // A demo card has no connection to speak of and so no disconnected text. The second card has
    // no account entry in the state, so its quota is marked as last read.
    EXPECT_EQ(role(0, UsageCardsModel::DisconnectedTextRole), QString());
    EXPECT_EQ(role(0, UsageCardsModel::TokenTextRole), QString());
    EXPECT_EQ(role(1, UsageCardsModel::TokenTextRole), u"本机今日已读取 2.50 M Token"_s);
    EXPECT_EQ(role(1, UsageCardsModel::TokenToolTipRole), u"2,500,000 Token，不代表订阅余额"_s);
    EXPECT_EQ(role(1, UsageCardsModel::DisconnectedTextRole), u"未连接 · 这是上次读取的额度"_s);
}

} // namespace
} // namespace ferrolune::test::usagePageModelTest
