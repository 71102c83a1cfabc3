/*
 * Checks what an agent session writes to JSON, which documents it accepts when read back, and how
 * equality, phases and labels behave. Most session cases start from one filled sample and change a
 * single thing, either in the struct or in its encoded document. The workspace path and the source
 * session id live in memory only: encoding leaves them out, so they are gone after a round trip.
 */
#include "core/model/AgentSession.h"

#include "tests/core/json/FieldChange.h"
#include "tests/core/json/QStringPrinter.h"
#include "tests/core/model/SharedLanguage.h"

#include <gtest/gtest.h>

namespace agentSessionTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

// Both memory-only fields, workspacePath and sourceSessionID, are unset, which lets the sample
// equal its own round trip; tests that need one set it themselves. The fractions .25 and .5 are
// exact in binary.
AgentSession sampleSession()
{
    return AgentSession{
        .id = u"local-directory:claude:1"_s,
        .title = u"修复登录"_s,
        .projectName = u"app"_s,
        .provider = AgentProvider::claude,
        .phase = SessionPhase::waitingForApproval,
        .summary = u"改了两处"_s,
        .nextStep = u"跑测试"_s,
        .updatedAt = 786000000.25,
        .evidence = EvidenceKind::agentReported,
        .steps = {PlanStep{u"s1"_s, u"读代码"_s, PlanStep::State::done}},
        .messages = {ConversationMessage{u"m1"_s, ConversationMessage::Role::user, u"hi"_s, 786000000.5},
                     ConversationMessage{u"m2"_s, ConversationMessage::Role::assistant, u"ok"_s, 786000001}},
        .artifacts = {SessionArtifact{u"a1"_s, u"diff"_s, u"2 files"_s}},
        .isDemo = false,
        .workspaceKey = u"p-0123456789abcdef01234567"_s,
        .workspacePath = std::nullopt,
        .storedSteps = {},
        .storedArtifacts = {},
        .sourceSessionID = std::nullopt,
    };
}

// Goes through dumped text and not just the Json value, so number formatting and string escaping
// are covered as well.
AgentSession roundTrip(const AgentSession& session)
{
    return decodeJsonText<AgentSession>(dumpJson(encodeJson(session)));
}

TEST(AgentSessionTest, SurvivesJsonExceptWhatIsHeldInMemory)
{
    AgentSession session = sampleSession();
    EXPECT_EQ(roundTrip(session), session);

    session.workspacePath = u"/home/me/app"_s;
    const Json encoded = encodeJson(session);
    EXPECT_FALSE(encoded.contains("workspacePath"));
    const AgentSession decoded = roundTrip(session);
    // The path takes part in equality, so a session holding one differs from its decoded copy even
    // when all else matches.
    EXPECT_NE(decoded, session);
    EXPECT_EQ(decoded.workspacePath, std::nullopt);

    // Starts again from the sample so that the path set above plays no part in the next checks.
    session = sampleSession();
    session.sourceSessionID = u"0f8fad5b-d9cb-469f-a165-70867728950e"_s;
    EXPECT_FALSE(encodeJson(session).contains("sourceSessionID"));
    EXPECT_EQ(roundTrip(session).sourceSessionID, std::nullopt);
}

TEST(AgentSessionTest, AbsentOptionalsWriteNoKey)
{
    AgentSession session = sampleSession();
    // An unset optional drops its key and does not write null. Reading is more lenient: the table
    // below accepts a null nextStep as well as a missing one.
    session.nextStep.reset();
    session.workspaceKey.reset();
    const Json encoded = encodeJson(session);
    EXPECT_FALSE(encoded.contains("nextStep"));
    EXPECT_FALSE(encoded.contains("workspaceKey"));
    EXPECT_EQ(roundTrip(session), session);
}

class AgentSessionDocumentTest : public testing::TestWithParam<FieldChange>
{};

TEST_P(AgentSessionDocumentTest, FollowsTheCodingRules)
{
    expectDecoding<AgentSession>(encodeJson(sampleSession()), GetParam());
}

// Each row gives a key, its new JSON text and whether decoding should still succeed; a null
// pointer removes the key, unlike the text "null". Optional fields accept both, while `steps`
// needs an array, which may be empty. Enum names are exact, so "Running" fails, but `provider`
// takes any string. Types are not converted: 0 is no boolean and "1" is no date. Unrelated keys
// are ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, AgentSessionDocumentTest,
    testing::Values(FieldChange{"nextStep", "null", true}, FieldChange{"nextStep", nullptr, true},
                    FieldChange{"workspaceKey", "null", true}, FieldChange{"nextStep", "3", false},
                    FieldChange{"steps", nullptr, false}, FieldChange{"steps", "null", false},
                    FieldChange{"steps", "[]", true}, FieldChange{"steps", "{}", false},
                    FieldChange{"steps", R"([{"id":"s","title":"t","state":"Done"}])", false},
                    FieldChange{"phase", "\"Running\"", false}, FieldChange{"phase", "\"turnEnded\"", true},
                    FieldChange{"phase", nullptr, false},
                    FieldChange{"messages", R"([{"id":"m","role":"system","text":"t","date":1}])", false},
                    FieldChange{"messages", R"([{"id":"m","role":"user","text":"t","date":"1"}])", false},
                    FieldChange{"evidence", "\"suggested\"", false},
                    FieldChange{"evidence", "\"imported\"", true}, FieldChange{"provider", "null", false},
                    FieldChange{"provider", "7", false}, FieldChange{"provider", "\"some-new-agent\"", true},
                    FieldChange{"isDemo", "0", false}, FieldChange{"updatedAt", "\"2024-01-01\"", false},
                    FieldChange{"workspacePath", "\"/home/me/app\"", true},
                    FieldChange{"unrelated", "{\"x\":1}", true}));

TEST(AgentSessionTest, ReadsNoPathFromAWorkspacePathKey)
{
    Json document = encodeJson(sampleSession());
    // The key is added by hand because encoding does not write it. A stored document can therefore
    // not bring a path into a session.
    document["workspacePath"] = "/home/me/app";
    EXPECT_EQ(decodeJson<AgentSession>(document).workspacePath, std::nullopt);
}

TEST(AgentSessionTest, EqualityCoversTimeAndMessageOrder)
{
    const AgentSession session = sampleSession();
    AgentSession later = session;
    // Doubles near 786000000 lie about 0.0000001 apart, so the added millisecond is really stored,
    // and equality allows no tolerance for it.
    later.updatedAt += 0.001;
    EXPECT_NE(later, session);
    AgentSession reordered = session;
    std::swap(reordered.messages[0], reordered.messages[1]);
    EXPECT_NE(reordered, session);
}

TEST(SessionPhaseTest, NamesLabelsAndAttention)
{
    const auto all = allCases<SessionPhase>();
    QStringList names;
    QStringList attention;
    // One pass fills both lists, so they share the declared order. A new phase changes the first
    // expected string, and the second too if it needs attention.
    for (const SessionPhase phase : all) {
        names.append(rawValueString(phase));
        if (needsAttention(phase))
            attention.append(rawValueString(phase));
    }
    EXPECT_EQ(names.join(u' '), u"running waitingForUser waitingForApproval turnEnded failed unknown"_s);
    EXPECT_EQ(attention.join(u' '), u"waitingForUser waitingForApproval failed"_s);
    EXPECT_EQ(enumFromRawValue<SessionPhase>(u"waitingforuser"), std::nullopt);
}

TEST(SessionPhaseTest, LabelsFollowTheLanguage)
{
    {
        // The enum value holds no text; the label is looked up at each call, so the same phase
        // reads differently once the language changes.
        test::SharedLanguage language(LuneLanguage::simplifiedChinese);
        EXPECT_EQ(label(SessionPhase::waitingForUser), u"等你回答"_s);
        EXPECT_EQ(label(EvidenceKind::inferred), u"建议"_s);
    }
    test::SharedLanguage language(LuneLanguage::english);
    EXPECT_EQ(label(SessionPhase::waitingForUser), u"Waiting for your answer"_s);
    EXPECT_EQ(label(SessionPhase::failed), u"Something went wrong"_s);
    EXPECT_EQ(label(EvidenceKind::inferred), u"Suggestion"_s);
    EXPECT_EQ(label(EvidenceKind::agentReported), u"Agent report"_s);
}

} // namespace

} // namespace agentSessionTest
