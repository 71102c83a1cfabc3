/*
 * Checks which action is offered for getting from a session back to the program it came from. The
 * policy is given a session and four facts about the computer, and answers with a label, a detail
 * text, an availability flag and, when something can be opened, a destination. A table fixes the
 * order of the rules by giving cases in which several could apply. Two more tests check that the
 * link to a Codex thread is well formed and that the other destinations have none.
 */
#include "core/navigation/SourceNavigationPolicy.h"

#include <gtest/gtest.h>

namespace ferrolune::sourceNavigationPolicyTest {
namespace {

using namespace Qt::StringLiterals;
using Kind = SourceDestination::Kind;

// Written in capitals on purpose: the link test can then see that the id is lowered.
const QString thread = u"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"_s;

// Defaults describe a computer with both programs installed and links handled but not yet
// verified, so a case names just the fact it changes. The members stand in the order in which the
// policy takes them.
struct Facts
{
    bool codexInstalled = true;
    bool handlesLinks = true;
    bool verified = false;
    bool doubaoWorkInstalled = true;
};

struct PolicyCase
{
    const char* name;
    QString provider;
    QString id;
    bool isDemo;
    Facts facts;
    QString label;
    bool available;
    QString detail;
    // Empty when nothing can be opened, which in this table goes together with available being
    // false.
    std::optional<Kind> destination;
};

AgentSession session(const PolicyCase& testCase)
{
    AgentSession session;
    session.id = testCase.id;
    session.provider = AgentProvider(testCase.provider);
    session.isDemo = testCase.isDemo;
    return session;
}

// A demo session is refused even with a live Codex id, and a missing Codex wins over facts saying
// that its links work. Verification changes only the wording: both link cases lead to codexThread.
// Without link handling, or with an id that is not the prefix followed by a bare UUID, the action
// falls back to opening the application; braces around the UUID are enough for that.
TEST(SourceNavigationPolicy, FirstMatchingRuleDecides)
{
    // The prefix is what marks an id as a Codex thread; the same UUID without it opens only the
    // application.
    const QString live = u"codex-live:"_s + thread;
    const PolicyCase cases[] = {
        {"demo before every provider rule",
         u"codex"_s,
         live,
         true,
         {},
         u"示例没有原始来源"_s,
         false,
         u"示例仅展示界面，不会打开真实对话。"_s,
         std::nullopt},
        {"dsh needs no installed fact",
         u"deepseek-harness"_s,
         u"x"_s,
         false,
         {false, false, false, false},
         u"打开 dsh"_s,
         true,
         u"打开本机默认端口 3080 的 dsh 后，按标题查找对话；当前 dsh 不支持直接跳转。"_s,
         Kind::deepSeekHarnessWeb},
        {"Doubao Work installed",
         u"doubao-work"_s,
         u"x"_s,
         false,
         {},
         u"打开豆包工作"_s,
         true,
         u"打开豆包工作后，可按标题查找这条对话。"_s,
         Kind::doubaoWorkApplication},
        {"Doubao Work missing",
         u"doubao-work"_s,
         u"x"_s,
         false,
         {.doubaoWorkInstalled = false},
         u"未找到豆包工作"_s,
         false,
         u"请先在这台电脑上安装豆包工作。"_s,
         std::nullopt},
        {"Codex missing whatever else holds",
         u"codex"_s,
         live,
         false,
         {false, true, true, true},
         u"未找到 Codex"_s,
         false,
         u"请先在这台电脑上安装 Codex。"_s,
         std::nullopt},
        {"Codex link unverified",
         u"codex"_s,
         live,
         false,
         {},
         u"打开 Codex"_s,
         true,
         u"打开 Codex 查看进展。"_s,
         Kind::codexThread},
        {"Codex link verified",
         u"codex"_s,
         live,
         false,
         {.verified = true},
         u"返回原对话"_s,
         true,
         u"在 Codex 中查看这条对话，不会发送消息或恢复任务。"_s,
         Kind::codexThread},
        {"links not handled",
         u"codex"_s,
         live,
         false,
         {.handlesLinks = false},
         u"打开 Codex"_s,
         true,
         u"打开 Codex 后，可按标题查找这条对话。"_s,
         Kind::codexApplication},
        {"unprefixed id",
         u"codex"_s,
         thread,
         false,
         {},
         u"打开 Codex"_s,
         true,
         u"打开 Codex 后，可按标题查找这条对话。"_s,
         Kind::codexApplication},
        {"braced id",
         u"codex"_s,
         u"codex-live:{"_s + thread + u"}"_s,
         false,
         {},
         u"打开 Codex"_s,
         true,
         u"打开 Codex 后，可按标题查找这条对话。"_s,
         Kind::codexApplication},
        {"id not a UUID",
         u"codex"_s,
         u"codex-live:not-a-uuid"_s,
         false,
         {},
         u"打开 Codex"_s,
         true,
         u"打开 Codex 后，可按标题查找这条对话。"_s,
         Kind::codexApplication},
        {"another agent",
         u"claude"_s,
         u"x"_s,
         false,
         {},
         u"暂无法打开来源"_s,
         false,
         u"请在来源应用中查找这条对话。"_s,
         std::nullopt},
        {"WorkBuddy reaching the policy",
         u"workbuddy"_s,
         u"x"_s,
         false,
         {},
         u"暂无法打开来源"_s,
         false,
         u"请在来源应用中查找这条对话。"_s,
         std::nullopt},
    };
    for (const PolicyCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Four bools in a row: the compiler would not notice two of them swapped, so their order
        // must follow the policy's signature.
        const SourceOpenAction action = SourceNavigationPolicy::action(
            session(testCase), testCase.facts.codexInstalled, testCase.facts.handlesLinks,
            testCase.facts.verified, testCase.facts.doubaoWorkInstalled);
        EXPECT_EQ(action.label, testCase.label);
        EXPECT_EQ(action.isAvailable, testCase.available);
        EXPECT_EQ(action.detail, testCase.detail);
        // Presence is compared first, and the kinds only when both sides have one. A missing
        // destination is thus reported as a failure and never dereferenced.
        EXPECT_EQ(action.destination.has_value(), testCase.destination.has_value());
        if (action.destination && testCase.destination) {
            EXPECT_EQ(action.destination->kind, *testCase.destination);
        }
    }
}

TEST(SourceNavigationPolicy, CodexLinkIsLowerCaseWhateverTheIdCase)
{
    AgentSession codex;
    codex.id = u"codex-live:"_s + thread;
    codex.provider = AgentProvider::codex;
    // The link is not verified here, yet the destination already carries it; verification is no
    // condition for having a URL.
    const SourceOpenAction action = SourceNavigationPolicy::action(codex, true, true, false, false);
    ASSERT_TRUE(action.destination);
    // The path of a URL keeps its letter case when compared, so an id left in capitals would not
    // be equal.
    EXPECT_EQ(action.destination->controlledURL(), QUrl(u"codex://threads/"_s + thread.toLower()));
}

TEST(SourceNavigationPolicy, OnlyThreadsHaveALink)
{
    // codexThread is left out because it is the kind that does have a link, built from a thread id
    // that a kind alone does not supply.
    for (const Kind kind : {Kind::workBuddyApplication, Kind::doubaoWorkApplication, Kind::deepSeekHarnessWeb,
                            Kind::codexApplication})
        EXPECT_FALSE(SourceDestination::of(kind).controlledURL()) << int(kind);
}

} // namespace
} // namespace ferrolune::sourceNavigationPolicyTest
