// The hook card, its change preview and the quota card over the fake workbench store.
#include "app/hooks/OfficialHookCardModel.h"

#include "app/hooks/OfficialHookQuotaModel.h"
#include "tests/core/model/SharedLanguage.h"
#include "tests/testsupport/workbench/FakeWorkbenchStore.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <tuple>

namespace officialHookCardModelTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;
using Provider = AgentHookProvider;

namespace {

// Builds a plan that changes the file and needs confirming. Target path and preview text are the
// same for every provider; tests that need another kind of plan overwrite the two flags, and those
// that replace a plan pass another id.
HookIntents::Plan planOf(Provider provider, AgentConfigOperation operation, const QString& id = u"plan-1"_s)
{
    return {.id = id,
            .provider = provider,
            .operation = operation,
            .targetPath = u"/home/u/.claude/settings.json"_s,
            .preview = u"{}"_s,
            .warnings = {},
            .hasChanges = true,
            .requiresAction = true};
}

// Holds one fake store and one card for the whole test, with texts in Chinese. The store is
// declared before the card, so it is destroyed after the card that points to it.
class CardModelTest : public ::testing::Test
{
protected:
    CardModelTest() : m_language(LuneLanguage::simplifiedChinese) {}

    // Attaches the one shared card to the store and the provider. Every call returns the same
    // object, so a second call with another provider would turn the first card into that
    // provider's.
    OfficialHookCardModel& card(Provider provider)
    {
        m_card.setStore(&m_store);
        m_card.setProvider(QString::fromLatin1(rawValue(provider)));
        return m_card;
    }

    SharedLanguage m_language;
    FakeWorkbenchStore m_store;
    OfficialHookCardModel m_card;
};

TEST_F(CardModelTest, OnlyClaudeCodeOffersQuotaAndAsksForIt)
{
    // Each provider gets a fresh model, so no quota choice is carried from one round to the next.
    for (const Provider provider : allCases<Provider>()) {
        OfficialHookCardModel model;
        model.setStore(&m_store);
        model.setProvider(QString::fromLatin1(rawValue(provider)));
        // The choice is switched on for every provider, although only Claude Code offers it. The
        // request below must still carry false for the others, which shows that the model filters
        // the choice and does not just pass it on.
        model.setEnableQuota(true);
        model.requestPreview();
        const bool claude = provider == Provider::claude;
        EXPECT_EQ(model.offersQuota(), claude) << rawValue(provider);
        // The arguments are the provider, whether quota is asked for, and whether this is a
        // removal.
        EXPECT_EQ(m_store.calls.last(),
                  (WorkbenchCall{WorkbenchIntent::previewHooks,
                                 {QString::fromLatin1(rawValue(provider)), claude, false}}));
    }
}

TEST_F(CardModelTest, ShowsTheRegistrationAndHidesTheErrorWhileItsPlanIsPending)
{
    auto& model = card(Provider::claude);
    EXPECT_EQ(model.statusText(), u"事件采集未启用"_s);
    EXPECT_EQ(model.previewTitle(), u"预览并启用"_s);
    EXPECT_FALSE(model.enabled());

    // Tests edit `next` and then call publish(), which makes an attached model take up the change.
    m_store.next.page<HookIntents>().enabled = {Provider::claude};
    m_store.next.page<HookIntents>().errors = {{Provider::claude, u"另一个配置操作正在进行，请稍后重试。"_s}};
    m_store.publish();
    EXPECT_TRUE(model.enabled());
    EXPECT_EQ(model.previewTitle(), u"预览接入设置"_s);
    EXPECT_EQ(model.errorText(), u"另一个配置操作正在进行，请稍后重试。"_s);

    // A plan of another agent is not this card's: no sheet, the error stays on the card.
    m_store.next.page<HookIntents>().pendingPlan = planOf(Provider::cursor, AgentConfigOperation::enable);
    m_store.publish();
    EXPECT_FALSE(model.showingPreview());
    EXPECT_FALSE(model.errorText().isEmpty());

    // With the card's own plan pending, the error moves from the card to the sheet: errorText()
    // goes empty and plan().error holds the same text, so it is shown in one place.
    m_store.next.page<HookIntents>().pendingPlan = planOf(Provider::claude, AgentConfigOperation::enable);
    m_store.publish();
    EXPECT_TRUE(model.showingPreview());
    EXPECT_TRUE(model.errorText().isEmpty());
    EXPECT_EQ(model.plan().error, u"另一个配置操作正在进行，请稍后重试。"_s);
}

TEST_F(CardModelTest, ResetsItsViewStatesByTheRules)
{
    // The registration is set before the card is attached, and the card takes its quota choice
    // from it without a publish().
    m_store.next.page<HookIntents>().enabled = {Provider::claude};
    m_store.next.page<HookIntents>().quotaEnabled = {Provider::claude};
    auto& model = card(Provider::claude);
    EXPECT_TRUE(model.enableQuota());

    // The user's click stands until the plan goes.
    model.setEnableQuota(false);
    m_store.next.page<HookIntents>().pendingPlan = planOf(Provider::claude, AgentConfigOperation::enable);
    m_store.publish();
    model.setBackupConsent(true);
    EXPECT_FALSE(model.enableQuota());

    // Same provider but another plan id: consent was given for plan-1 and must not count for
    // plan-2. The quota choice belongs to the user and not to the plan, so it stays off.
    m_store.next.page<HookIntents>().pendingPlan =
        planOf(Provider::claude, AgentConfigOperation::enable, u"plan-2"_s);
    m_store.publish();
    EXPECT_FALSE(model.backupConsent());
    EXPECT_FALSE(model.enableQuota());

    // Once no plan is pending, the quota choice falls back to what is registered, here on, and the
    // user's earlier click is forgotten.
    m_store.next.page<HookIntents>().pendingPlan.reset();
    m_store.publish();
    EXPECT_TRUE(model.enableQuota());

    // With the registration gone as well, the same fallback gives off.
    m_store.next.page<HookIntents>().enabled.clear();
    m_store.next.page<HookIntents>().quotaEnabled.clear();
    m_store.publish();
    EXPECT_FALSE(model.enableQuota());

    // Asking for a removal withdraws consent at once, before any new plan arrives. The last
    // argument of the recorded call is true for a removal.
    model.setBackupConsent(true);
    model.requestRemoval();
    EXPECT_FALSE(model.backupConsent());
    EXPECT_EQ(m_store.calls.last(),
              (WorkbenchCall{WorkbenchIntent::previewHooks, {u"claude"_s, false, true}}));
}

TEST_F(CardModelTest, ConfirmsOnlyWithConsentAndTheShownPlanWhileIdle)
{
    auto& model = card(Provider::cursor);
    // The plan belongs to the card's own provider and the store is idle, so missing consent is the
    // one thing that blocks confirm().
    m_store.next.page<HookIntents>().pendingPlan = planOf(Provider::cursor, AgentConfigOperation::enable);
    m_store.publish();

    // Return without consent does nothing.
    model.confirm();
    EXPECT_FALSE(model.confirmEnabled());
    EXPECT_TRUE(m_store.calls.isEmpty());

    model.setBackupConsent(true);
    EXPECT_TRUE(model.confirmEnabled());
    // Consent is still given here, so it is the busy flag alone that disables the confirmation.
    m_store.next.page<HookIntents>().busy = true;
    m_store.publish();
    EXPECT_FALSE(model.confirmEnabled());
    // Escape while busy does nothing either.
    model.cancel();
    EXPECT_TRUE(m_store.calls.isEmpty());

    m_store.next.page<HookIntents>().busy = false;
    m_store.publish();
    model.confirm();
    // The whole list is compared, which also proves that the earlier confirm() and cancel() sent
    // nothing. The argument is the user's consent.
    EXPECT_EQ(m_store.calls, (QList<WorkbenchCall>{{WorkbenchIntent::applyHookPlan, {true}}}));

    // A removal with nothing to do cannot be confirmed.
    auto nothing = planOf(Provider::cursor, AgentConfigOperation::remove, u"plan-3"_s);
    // Both flags are off: the file needs no edit and there is no other step to confirm. Consent
    // given below changes nothing, the sheet shows no consent block, and cancel() still works as
    // the way out.
    nothing.hasChanges = false;
    nothing.requiresAction = false;
    m_store.next.page<HookIntents>().pendingPlan = nothing;
    m_store.publish();
    model.setBackupConsent(true);
    EXPECT_FALSE(model.confirmEnabled());
    EXPECT_FALSE(model.plan().consentBlock);
    EXPECT_EQ(model.plan().noAction, u"当前配置无需修改。"_s);
    model.cancel();
    EXPECT_EQ(m_store.calls.last(), (WorkbenchCall{WorkbenchIntent::cancelHookPreview}));
}

TEST_F(CardModelTest, ShowsEachPlanKindWithItsTexts)
{
    // One row per kind of plan. `hasChanges` and `requiresAction` are separate because a plan may
    // leave the file alone and still need confirming, as the first two rows do.
    struct Case
    {
        Provider provider;
        AgentConfigOperation operation;
        bool hasChanges;
        bool requiresAction;
        QString heading;
        QString noChange;
        // Says whether the sheet lists limits at all. In these rows the enabling plan does and the
        // removals do not; the exact text is checked once, for Cursor, at the end.
        bool limits;
        QString confirm;
    };
    const QList<Case> cases = {
        {Provider::claude, AgentConfigOperation::enable, false, true, u"Claude Code 接入预览"_s,
         u"当前配置无需改动。确认后恢复本次观察，等待新的事件。"_s, true, u"确认启用"_s},
        {Provider::qwen, AgentConfigOperation::remove, false, true, u"Qwen Code 移除预览"_s,
         u"本次只撤销 Ferrolune 的本机接入记录，保留当前配置文件。"_s, false, u"确认移除"_s},
        {Provider::kimi, AgentConfigOperation::remove, true, true, u"Kimi Code 移除预览"_s, QString(), false,
         u"确认移除"_s},
    };
    // The model is attached before the plan is published, so here it learns of the plan through
    // the store's change. The later blocks publish first and attach afterwards, and both orders
    // must give the same sheet.
    for (const Case& row : cases) {
        OfficialHookCardModel model;
        model.setStore(&m_store);
        model.setProvider(QString::fromLatin1(rawValue(row.provider)));
        HookIntents::Plan plan = planOf(row.provider, row.operation);
        plan.hasChanges = row.hasChanges;
        plan.requiresAction = row.requiresAction;
        m_store.next.page<HookIntents>().pendingPlan = plan;
        m_store.publish();
        const OfficialHookPlanSheet shown = model.plan();
        EXPECT_EQ(shown.heading, row.heading);
        EXPECT_EQ(shown.noChange, row.noChange);
        EXPECT_EQ(!shown.limits.isEmpty(), row.limits);
        EXPECT_EQ(shown.confirm, row.confirm);
    }
    // One title names the agent and the preview; only Claude Code's change has a status line.
    for (const auto& [provider, heading, ownChanges] :
         {std::tuple{
              Provider::kimi, u"Kimi Code integration preview"_s,
              u"Only Ferrolune's changes are shown below. Your original configuration is not displayed."_s},
          std::tuple{Provider::claude, u"Claude Code integration preview"_s,
                     u"Only Ferrolune's changes are shown below. Your original configuration and status-line "
                     "command are not displayed."_s}}) {
        m_store.next.page<HookIntents>().pendingPlan = planOf(provider, AgentConfigOperation::enable);
        m_store.publish();
        OfficialHookCardModel shown;
        shown.setStore(&m_store);
        shown.setProvider(QString::fromLatin1(rawValue(provider)));
        // The language changes after the model already has its plan, so plan() must build its
        // texts when it is called. The object lives for one round of the loop, and the Cursor
        // check below is in Chinese again.
        const SharedLanguage english(LuneLanguage::english);
        EXPECT_EQ(shown.plan().heading, heading);
        EXPECT_EQ(shown.plan().ownChanges, ownChanges);
    }
    m_store.next.page<HookIntents>().pendingPlan = planOf(Provider::cursor, AgentConfigOperation::enable);
    m_store.publish();
    OfficialHookCardModel cursor;
    cursor.setStore(&m_store);
    cursor.setProvider(u"cursor"_s);
    EXPECT_EQ(cursor.plan().limits,
              u"单次输入超过 1 MiB、并发超过 4 或超时会丢弃本次事件。没有新的事件时，不推测任务已经完成。"_s);
}

TEST(CardWarnings, MapsTheFourKnownWarningsExactly)
{
    const SharedLanguage chinese(LuneLanguage::simplifiedChinese);
    EXPECT_EQ(OfficialHookCardModel::localizedWarning(
                  u"The status line was changed after setup and is preserved."_s),
              u"状态栏在接入后已被修改，将保留当前设置。"_s);
    EXPECT_EQ(OfficialHookCardModel::localizedWarning(
                  u"This status-line type is unsupported; only status hooks will be enabled."_s),
              u"当前状态栏类型暂不支持，此次只启用会话事件，不启用额度。"_s);
    // One character off: shown as data, unchanged.
    const QString near = u"The status line was changed after setup and is preserved"_s;
    // Warnings are matched on the whole text. A near miss such as this one, without its final full
    // stop, comes back unchanged in place of a wrong translation.
    EXPECT_EQ(OfficialHookCardModel::localizedWarning(near), near);
    const SharedLanguage english(LuneLanguage::english);
    EXPECT_EQ(OfficialHookCardModel::localizedWarning(
                  u"A Ferrolune hook was changed or removed; the current entry is preserved."_s),
              u"A Ferrolune event entry was edited or removed. The current entry will be preserved."_s);
}

// Builds a quota sample with one window per percentage. The windows take the enum's names in
// order, beginning with its zero value, so {100, 123.45} fills the first two names. The caller
// must not pass more percentages than there are names.
AgentHookQuotaObservation sample(const std::string& id, std::optional<std::string> session,
                                 std::vector<double> percentages = {})
{
    AgentHookQuotaObservation observation;
    observation.id = id;
    observation.sourceSessionID = std::move(session);
    observation.receivedAt = 800'000'000;
    auto name = AgentHookRateWindow::Name{};
    for (const double percentage : percentages) {
        observation.windows.push_back({name, percentage, 0});
        name = static_cast<AgentHookRateWindow::Name>(static_cast<int>(name) + 1);
    }
    return observation;
}

TEST(QuotaModel, FollowsTheSamplesAndTheChoice)
{
    const SharedLanguage chinese(LuneLanguage::simplifiedChinese);
    FakeWorkbenchStore store;
    OfficialHookQuotaModel quota;
    quota.setStore(&store);
    // Three windows at the edges of the over-limit rule: exactly 100 is not over, 123.45 is, and
    // NaN must not produce a line. One line is therefore expected, rounded to 123.5%. Samples
    // alone do not make the card visible; the provider's quota must be enabled too.
    store.next.page<HookIntents>().quotaSamples = {
        sample("quota:a", "abcdefghijklmnop", {100, 123.45, std::nan("")})};
    store.publish();
    EXPECT_FALSE(quota.visible());

    store.next.page<HookIntents>().quotaEnabled = {AgentHookProvider::claude};
    store.publish();
    ASSERT_TRUE(quota.visible());
    // One sample: shown without a choice, even with nothing selected.
    EXPECT_FALSE(quota.offersChoice());
    EXPECT_TRUE(quota.readTime().startsWith(u"上次读取："_s));
    EXPECT_EQ(quota.overLimitLines(), QStringList{u"网关支出上限已用：123.5%"_s});

    // With two samples and none selected the model does not guess: the index stays on the prompt
    // and no read time is shown. The new sample has no session id, to get the label for
    // unidentified sessions.
    store.next.page<HookIntents>().quotaSamples.append(sample("quota:b", std::nullopt));
    store.publish();
    EXPECT_TRUE(quota.offersChoice());
    EXPECT_EQ(quota.currentIndex(), 0);
    EXPECT_TRUE(quota.readTime().isEmpty());
    const QStringList options = quota.options();
    // Option 0 is the prompt, so sample i stands at option i + 1. The 16-letter session id is cut
    // to its first 12 letters.
    ASSERT_EQ(options.size(), 3);
    EXPECT_EQ(options[0], u"请选择来源"_s);
    EXPECT_TRUE(options[1].startsWith(u"abcdefghijkl · "_s));
    EXPECT_TRUE(options[2].startsWith(u"未标识会话 · "_s));

    quota.choose(2);
    quota.choose(0);
    // Option 2 maps to the second sample's id, and option 0 sends an empty value that clears the
    // selection.
    EXPECT_EQ(store.calls, (QList<WorkbenchCall>{{WorkbenchIntent::selectQuota, {u"quota:b"_s}},
                                                 {WorkbenchIntent::selectQuota, {QVariant()}}}));
    // The fake store only records calls, so the test itself must set the selection that a real
    // store would have made.
    store.next.page<HookIntents>().selectedQuotaID = u"quota:b"_s;
    store.publish();
    EXPECT_EQ(quota.currentIndex(), 2);
    EXPECT_FALSE(quota.readTime().isEmpty());

    // The selected id is still set while its sample is gone; the model must cope with an id that
    // matches nothing.
    store.next.page<HookIntents>().quotaSamples.clear();
    store.publish();
    EXPECT_FALSE(quota.hasSamples());
    EXPECT_TRUE(quota.overLimitLines().isEmpty());
}

TEST(QuotaModel, WritesPercentagesWithAtMostOneDigitInTheLocale)
{
    const SharedLanguage english(LuneLanguage::english);
    // Covers rounding and trailing zeros: 123.45 becomes 123.5, 150.0 loses its zero, and 100.04
    // rounds to 100.0 and is then written as 100.
    EXPECT_EQ(OfficialHookQuotaModel::percentText(123.45), u"123.5%"_s);
    EXPECT_EQ(OfficialHookQuotaModel::percentText(150.0), u"150%"_s);
    EXPECT_EQ(OfficialHookQuotaModel::percentText(100.04), u"100%"_s);
}

} // namespace

} // namespace officialHookCardModelTest
