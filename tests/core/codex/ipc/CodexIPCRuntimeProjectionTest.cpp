/*
 * Checks the state that CodexIPCRuntimeProjection holds for one thread. A snapshot change sets
 * this state, patch changes carry it from one revision to the next, and snapshot(now) derives from
 * it what the session is doing. A refused change drops everything held, so only another snapshot
 * change can start again. Small helpers write the changes as JSON text, and outcome turns the
 * result or the error of apply into one value to compare. The last test passes a parsed frame on
 * to the projection, as a check that the two fit together.
 */
#include "core/codex/ipc/CodexIPCRuntimeProjection.h"

#include "core/codex/ipc/CodexIPCError.h"
#include "tests/core/codex/ipc/IPCFrames.h"
#include "tests/core/json/QStringPrinter.h"

#include <gtest/gtest.h>
#include <string>
#include <variant>
#include <vector>

namespace codexIPCRuntimeProjectionTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

using Case = CodexIPCError::Case;

// The id in a conversation state has to equal this, or the snapshot is refused as malformed.
const QString thread = u"t"_s;

// One active thread with one running turn. Further members go at the end, with a comma only when
// there are some.
std::string state(const std::string& more = {})
{
    return R"({"id":"t","hostId":"local","threadRuntimeStatus":{"type":"active","activeFlags":[]},)"
           R"("turns":[{"turnId":"u","status":"inProgress"}])" +
           (more.empty() ? std::string() : "," + more) + "}";
}

// std::to_string writes a double with six decimals, so 7 becomes 7.000000, which is still the
// number 7. The double lets the tests pass 2.5 or 2^53 as a revision.
IPCValue snapshotChange(double revision, const std::string& conversationState = state())
{
    return ipc::value(R"({"type":"snapshot","revision":)" + std::to_string(revision) +
                      R"(,"conversationState":)" + conversationState + "}");
}

// base is the revision the patches build on, revision the one they lead to; base has to equal what
// is held.
IPCValue patchChange(double base, double revision, const std::string& patches)
{
    return ipc::value(R"({"type":"patches","baseRevision":)" + std::to_string(base) + R"(,"revision":)" +
                      std::to_string(revision) + R"(,"patches":)" + patches + "}");
}

// The outcome of one apply: its result, or the error's case.
std::variant<bool, Case> outcome(CodexIPCRuntimeProjection& projection, const IPCValue& change)
{
    // True means that the held state changed and false that the change was taken without effect;
    // an error case means that it was refused.
    try {
        return projection.apply(change, thread);
    } catch (const CodexIPCError& error) {
        return error.reason();
    }
}

// Gives a projection that already holds a state. EXPECT reports a refused snapshot but still
// returns the projection, so the caller's checks run on.
CodexIPCRuntimeProjection synchronised(double revision = 7, const std::string& conversationState = state())
{
    CodexIPCRuntimeProjection projection;
    EXPECT_EQ(outcome(projection, snapshotChange(revision, conversationState)),
              (std::variant<bool, Case>(true)));
    return projection;
}

TEST(CodexIPCRuntimeProjection, FollowsRevisionsStrictly)
{
    auto projection = synchronised(7);
    const std::string complete = R"([{"op":"replace","path":["turns",0,"status"],"value":"completed"}])";
    EXPECT_EQ(outcome(projection, patchChange(7, 8, complete)), (std::variant<bool, Case>(true)));
    EXPECT_EQ(projection.revision(), 8);
    // Builds the expected state by exchanging the 10 letters of "inProgress" in the same text.
    EXPECT_EQ(projection.state(), ipc::value(state().replace(state().find("inProgress"), 10, "completed")));
    // Revision 8 is held, so a patch based on 7 does not fit. The gap also clears state and
    // revision, and without them no activity can be derived.
    EXPECT_EQ(outcome(projection, patchChange(7, 9, complete)),
              (std::variant<bool, Case>(Case::revisionGap)));
    EXPECT_EQ(projection.state(), std::nullopt);
    EXPECT_EQ(projection.revision(), std::nullopt);
    EXPECT_EQ(projection.snapshot(0), std::nullopt);

    // A base that is missing or is no number counts as a gap, as does a missing list of patches or
    // a revision that does not rise above its base. A revision of its own that is no whole number
    // from 0 to 2^53 - 1 is malformed. A snapshot must also name this thread and the host "local".
    const std::vector<std::pair<IPCValue, Case>> refused{
        {patchChange(7, 8, "[]"), Case::revisionGap}, // nothing held
        {patchChange(8, 8, "[]"), Case::revisionGap},
        {patchChange(8, 7, "[]"), Case::revisionGap},
        {ipc::value(R"({"type":"patches","revision":9,"patches":[]})"), Case::revisionGap},
        {ipc::value(R"({"type":"patches","baseRevision":"8","revision":9,"patches":[]})"), Case::revisionGap},
        {ipc::value(R"({"type":"patches","baseRevision":8,"revision":9})"), Case::revisionGap},
        {patchChange(8, 2.5, "[]"), Case::malformed},
        {snapshotChange(-1), Case::malformed},
        {snapshotChange(9007199254740992.0), Case::malformed},
        {ipc::value(R"({"type":"snapshot","conversationState":{"id":"t","hostId":"local"}})"),
         Case::malformed},
        {ipc::value(R"({"type":"snapshot","revision":9})"), Case::malformed},
        {snapshotChange(9, R"({"id":"other","hostId":"local"})"), Case::malformed},
        {snapshotChange(9, R"({"id":"t","hostId":"remote"})"), Case::malformed},
        {snapshotChange(9, R"({"id":"t"})"), Case::malformed},
        {ipc::value(R"({"type":"delta","revision":9})"), Case::unsupported},
        {ipc::value(R"({"revision":9})"), Case::unsupported},
    };
    for (const auto& [change, expected] : refused) {
        auto held = synchronised(8);
        // The loop variable refers to the list element itself, so comparing addresses picks out
        // the first entry, the one that needs a projection holding nothing.
        if (&change == &refused.front().first)
            held.reset();
        EXPECT_EQ(outcome(held, change), (std::variant<bool, Case>(expected)));
        EXPECT_EQ(held.state(), std::nullopt);
    }

    // A snapshot replaces whatever was held, a lower revision included.
    auto lowered = synchronised(9);
    EXPECT_EQ(outcome(lowered, snapshotChange(3)), (std::variant<bool, Case>(true)));
    // Only patches need a rising revision; going from 9 back to 3 is fine for a snapshot.
    EXPECT_EQ(lowered.revision(), 3);
    // This is 2^53 - 1, the largest revision accepted; the next number is refused in the list
    // above.
    EXPECT_EQ(synchronised(9007199254740991.0).revision(), 9007199254740991.0);
}

struct PatchCase
{
    // The patches array as JSON text; base 7 and revision 8 are added by the test.
    std::string patches;
    // True or false when the patches are accepted, otherwise the case of the error.
    std::variant<bool, Case> expected;
    // The state afterwards when the change applies.
    std::string after = {};
};

TEST(CodexIPCRuntimeProjection, AppliesPatchesInsideTheProjection)
{
    // These two pieces repeat what state() contains, so that the expected states can be put
    // together from them.
    const std::string turn = R"({"turnId":"u","status":"inProgress"})";
    const std::string flags = R"("threadRuntimeStatus":{"type":"active","activeFlags":[]})";
    // Patches to known members outside the projection, such as title or items, are accepted and
    // give false. Adding at index 1 of a list of one appends, at 0 it shifts the others, and at 2
    // it would leave a hole and is refused. A replace without a value stores null, and removing
    // the absent resumeState does no harm. Id and host are checked again afterwards: patches that
    // change them are malformed, even when they replace the whole state through an empty path.
    const std::vector<PatchCase> cases{
        {R"([{"op":"replace","path":["title"],"value":"x"}])", false, state()},
        {R"([{"op":"add","path":["turns",0,"items",0],"value":{}}])", false, state()},
        {"[]", false, state()},
        {R"([{"op":"add","path":["turns",1],"value":{"turnId":"v"}}])", true,
         R"({"id":"t","hostId":"local",)" + flags + R"(,"turns":[)" + turn + R"(,{"turnId":"v"}]})"},
        {R"([{"op":"add","path":["turns",0],"value":{"turnId":"v"}}])", true,
         R"({"id":"t","hostId":"local",)" + flags + R"(,"turns":[{"turnId":"v"},)" + turn + "]}"},
        {R"([{"op":"remove","path":["turns",0]}])", true,
         R"({"id":"t","hostId":"local",)" + flags + R"(,"turns":[]})"},
        {R"([{"op":"replace","path":["turns",0,"status"]}])", true,
         R"({"id":"t","hostId":"local",)" + flags + R"(,"turns":[{"turnId":"u","status":null}]})"},
        {R"([{"op":"add","path":["latestModel"],"value":"m"},{"op":"remove","path":["resumeState"]}])", true,
         state(R"("latestModel":"m")")},
        {R"([{"op":"add","path":["turns",2],"value":{}}])", Case::unsupported},
        {R"([{"op":"remove","path":["threadRuntimeStatus","activeFlags",0]}])", Case::unsupported},
        {R"([{"op":"replace","path":["unknownMember"],"value":1}])", Case::unsupported},
        {R"([{"op":"replace","path":["threadRuntimeStatus","other"],"value":1}])", Case::unsupported},
        {R"([{"op":"replace","path":["turns",0,"unknownMember"],"value":1}])", Case::unsupported},
        {R"([{"op":"move","path":["title"]}])", Case::unsupported},
        {R"([{"op":"replace","path":"title"}])", Case::unsupported},
        {R"([["replace"]])", Case::unsupported},
        {R"([{"op":"remove","path":[]}])", Case::unsupported},
        {R"([{"op":"replace","path":["turnHistory","kind"],"value":"canonical"}])", Case::unsupported},
        {R"([{"op":"replace","path":["turns",0],"value":"x"},{"op":"replace","path":["turns",0,"status"],"value":1}])",
         Case::unsupported},
        {R"([{"op":"replace","path":["turns",2.5]}])", Case::malformed},
        {R"([{"op":"replace","path":["turns",100001]}])", Case::malformed},
        {R"([{"op":"replace","path":["turns","-1"]}])", Case::malformed},
        {R"([{"op":"replace","path":["turns","first"]}])", Case::malformed},
        {R"([{"op":"replace","path":["id"],"value":"other"}])", Case::malformed},
        {R"([{"op":"replace","path":[],"value":{"id":"t","hostId":"elsewhere"}}])", Case::malformed},
    };
    for (const PatchCase& patch : cases) {
        SCOPED_TRACE(patch.patches);
        // A fresh projection for each case, since a refused patch clears the one it was applied
        // to.
        auto projection = synchronised(7);
        EXPECT_EQ(outcome(projection, patchChange(7, 8, patch.patches)), patch.expected);
        if (std::holds_alternative<bool>(patch.expected)) {
            EXPECT_EQ(projection.state(), ipc::value(patch.after));
            // The revision advances even when the result was false. Otherwise the next patch,
            // based on 8, would be taken for a gap.
            EXPECT_EQ(projection.revision(), 8);
        } else {
            // A list that fails at its second patch must not leave the first one's effect behind.
            EXPECT_EQ(projection.state(), std::nullopt);
        }
    }
}

TEST(CodexIPCRuntimeProjection, BoundsTheCostOfTheKeptState)
{
    // 64 for the object, its keys' bytes, 64 plus the bytes of each string.
    const auto sized = [](std::size_t length) {
        // The fixed part costs 281: 64 for the object, 2 + 6 + 11 for the keys, 64 + 1 for "t", 64
        // + 5 for "local" and 64 for the model string. A length of 524007 therefore gives exactly
        // 524288, the most that is accepted.
        return R"({"id":"t","hostId":"local","latestModel":")" + std::string(length, 'm') + R"("})";
    };
    EXPECT_EQ(CodexIPCRuntimeProjection::cost(ipc::value(sized(524007))), 524288);
    CodexIPCRuntimeProjection projection;
    EXPECT_EQ(outcome(projection, snapshotChange(1, sized(524007))), (std::variant<bool, Case>(true)));
    // One byte over the limit is refused, and the state taken just before is dropped with it.
    EXPECT_EQ(outcome(projection, snapshotChange(1, sized(524008))), (std::variant<bool, Case>(Case::limit)));
    EXPECT_EQ(projection.state(), std::nullopt);

    // Strings count in UTF-8 bytes, 2 and 4 here, and not in the 1 and 2 UTF-16 units of a
    // QString.
    EXPECT_EQ(CodexIPCRuntimeProjection::cost(ipc::value(R"("é😀")")), 64 + 2 + 4);
    // Six values, the outer and the empty inner array included, and two bytes for the key "ab".
    EXPECT_EQ(CodexIPCRuntimeProjection::cost(ipc::value(R"([1,true,null,{"ab":[]}])")), 64 * 6 + 2);
}

// One conversation state and the activity expected from it. The optional members default to empty,
// so a case names only what it expects to be reported.
struct SnapshotCase
{
    std::string name;
    std::string state;
    // Waiting for approval outranks waiting for an answer whatever the order of the flags, and a
    // flag that is no string is skipped. An active thread counts as running even when its only
    // turn is completed.
    SessionPhase phase;
    QString label;
    // Empty when no single turn can be chosen. Of several turns the one that started last is
    // taken, and two with equal starts leave the choice open. Turns from the history take part
    // only if their island's newer boundary is "exhausted".
    std::optional<QString> turnID = std::nullopt;
    // A start slightly ahead of now is kept, as with 4 s, while one 10 s ahead is left out and the
    // rest of the activity still stands.
    std::optional<Instant> runStartedAt = std::nullopt;
    // Start plus durationMs: 30 s before now and 12500 ms give an end 17.5 s before now.
    std::optional<Instant> runEndedAt = std::nullopt;
    // The model in the collaboration mode's settings wins over the one in params. A mode without
    // settings gives no model at all, instead of falling back to params.
    std::optional<QString> model = std::nullopt;
};

// Unix milliseconds of `seconds` after the reference instant 1,000,000.
std::string ms(double seconds)
{
    // The cast drops fractions of a millisecond.
    return std::to_string(static_cast<long long>(unixFromInstant(1000000 + seconds) * 1000));
}

TEST(CodexIPCRuntimeProjection, DerivesTheLiveActivity)
{
    // Has to be the same instant that ms counts from, so that ms(-30) means 30 s before now.
    const Instant now = 1000000;
    const QString unavailable = u"Codex 桌面状态暂不可用"_s;
    const QString ended = u"Codex 桌面报告本轮已结束"_s;
    const auto status = [](const std::string& type, const std::string& flags = "[]") {
        return R"("threadRuntimeStatus":{"type":")" + type + R"(","activeFlags":)" + flags + "}";
    };
    const auto with = [](const std::string& members) {
        return R"({"id":"t","hostId":"local",)" + members + "}";
    };
    // A running turn that names two models, to show which of them is reported.
    const std::string running =
        R"("turns":[{"turnId":"u","status":"inProgress","turnStartedAtMs":)" + ms(-30) +
        R"(,"params":{"model":"gpt","collaborationMode":{"settings":{"model":"mode-model"}}}}])";
    // With an idle thread the phase comes from the status of the turn: completed gives turnEnded
    // and failed gives failed. Under systemError a failed turn counts only if its id is not blank,
    // though a blank id is still reported. A thread that is not loaded gives unknown, yet turn,
    // start and model are passed on.
    const std::vector<SnapshotCase> cases{
        {"both flags",
         with(status("active", R"(["waitingOnUserInput",1,"waitingOnApproval"])") + "," + running),
         SessionPhase::waitingForApproval, u"Codex 桌面报告：等你批准"_s, u"u"_s, now - 30, std::nullopt,
         u"mode-model"_s},
        {"user input", with(status("active", R"(["waitingOnUserInput"])") + "," + running),
         SessionPhase::waitingForUser, u"Codex 桌面报告：等你回答"_s, u"u"_s, now - 30, std::nullopt,
         u"mode-model"_s},
        {"running, model in params",
         with(status("active") +
              R"(,"turns":[{"turnId":"u","status":"inProgress","params":{"model":"gpt"}}])"),
         SessionPhase::running, u"Codex 桌面报告：进行中"_s, u"u"_s, std::nullopt, std::nullopt, u"gpt"_s},
        {"mode without settings",
         with(
             status("active") +
             R"(,"turns":[{"turnId":"u","status":"inProgress","params":{"model":"gpt","collaborationMode":{}}}])"),
         SessionPhase::running, u"Codex 桌面报告：进行中"_s, u"u"_s},
        {"active, turn not in progress",
         with(status("active") + R"(,"turns":[{"turnId":"u","status":"completed","turnStartedAtMs":)" +
              ms(-30) + "}]"),
         SessionPhase::running, u"Codex 桌面报告：进行中"_s},
        {"idle without turn", with(status("idle")), SessionPhase::unknown, unavailable},
        {"idle, completed",
         with(status("idle") + R"(,"turns":[{"turnId":"u","status":"completed","turnStartedAtMs":)" +
              ms(-30) + R"(,"durationMs":12500}])"),
         SessionPhase::turnEnded, ended, u"u"_s, now - 30, now - 17.5},
        {"idle, failed", with(status("idle") + R"(,"turns":[{"turnId":" ","status":"failed"}])"),
         SessionPhase::failed, ended, u" "_s},
        {"systemError, blank turn",
         with(status("systemError") + R"(,"turns":[{"turnId":" \n","status":"failed"}])"),
         SessionPhase::unknown, unavailable, u" \n"_s},
        {"systemError, failed turn",
         with(status("systemError") + R"(,"turns":[{"turnId":"u","status":"failed"}])"), SessionPhase::failed,
         ended, u"u"_s},
        {"not loaded", with(status("notLoaded") + "," + running), SessionPhase::unknown, unavailable, u"u"_s,
         now - 30, std::nullopt, u"mode-model"_s},
        {"start 10 s ahead",
         with(status("active") + R"(,"turns":[{"turnId":"u","status":"inProgress","turnStartedAtMs":)" +
              ms(10) + "}]"),
         SessionPhase::running, u"Codex 桌面报告：进行中"_s, u"u"_s},
        {"start 4 s ahead",
         with(status("active") + R"(,"turns":[{"turnId":"u","status":"inProgress","turnStartedAtMs":)" +
              ms(4) + "}]"),
         SessionPhase::running, u"Codex 桌面报告：进行中"_s, u"u"_s, now + 4},
        {"canonical, boundary not exhausted",
         with(status("idle") +
              R"(,"turns":[{"turnId":"u","status":"completed"}],"turnHistory":{"kind":"canonical",)"
              R"("history":{"entitiesByKey":{"k":{"turnId":"k","status":"failed"}},)"
              R"("islands":[{"entries":[{"value":"k"}],"newerBoundary":{"status":"more"}}]}})"),
         SessionPhase::turnEnded, ended, u"u"_s},
        {"canonical, later history turn",
         with(status("idle") +
              R"(,"turns":[{"turnId":"u","status":"completed","turnStartedAtMs":1}],)"
              R"("turnHistory":{"kind":"canonical","history":{"entitiesByKey":)"
              R"({"k":{"turnId":"k","status":"failed","turnStartedAtMs":2}},)"
              R"("islands":[{"entries":[{"value":"k"}],"newerBoundary":{"status":"exhausted"}}]}})"),
         SessionPhase::failed, ended, u"k"_s, instantFromUnix(0.002)},
        {"equal starts",
         with(status("idle") +
              R"(,"turns":[{"turnId":"u","status":"completed","turnStartedAtMs":1}],)"
              R"("turnHistory":{"kind":"canonical","history":{"entitiesByKey":)"
              R"({"k":{"turnId":"k","status":"failed","turnStartedAtMs":1}},)"
              R"("islands":[{"entries":[{"value":"k"}],"newerBoundary":{"status":"exhausted"}}]}})"),
         SessionPhase::unknown, unavailable},
        {"equal starts, active",
         with(status("active") +
              R"(,"turns":[{"turnId":"u","turnStartedAtMs":1},{"turnId":"v","turnStartedAtMs":1}])"
              R"(,"turnHistory":{"kind":"other"})"),
         SessionPhase::running, u"Codex 桌面报告：进行中"_s},
    };
    for (const SnapshotCase& expected : cases) {
        SCOPED_TRACE(expected.name);
        const auto snapshot = synchronised(1, expected.state).snapshot(now);
        ASSERT_TRUE(snapshot.has_value());
        EXPECT_EQ(snapshot->phase, expected.phase);
        EXPECT_EQ(snapshot->evidenceLabel, expected.label);
        EXPECT_EQ(snapshot->turnID, expected.turnID);
        EXPECT_EQ(snapshot->runStartedAt, expected.runStartedAt);
        EXPECT_EQ(snapshot->runEndedAt, expected.runEndedAt);
        // The last activity is the end of the run if there is one, otherwise its start; with
        // neither it stays empty.
        EXPECT_EQ(snapshot->lastActivityAt,
                  expected.runEndedAt ? expected.runEndedAt : expected.runStartedAt);
        EXPECT_EQ(snapshot->model, expected.model);
        // The model carries the time of this observation, and no time when there is no model.
        EXPECT_EQ(snapshot->modelReportedAt, expected.model ? std::optional(now) : std::nullopt);
        EXPECT_EQ(snapshot->observedAt, now);
        EXPECT_EQ(snapshot->runtimeObservedAt, now);
        // An activity is valid for 12 s from the moment it was derived.
        EXPECT_EQ(snapshot->expiresAt, now + 12);
    }
}

} // namespace

namespace {

TEST(CodexIPCRuntimeProjection, TakesTheChangeOfAParsedFrame)
{
    // The title and the turn's items are there to be dropped by the parser on the way.
    const std::string frame =
        R"({"type":"broadcast","method":"thread-stream-state-changed","params":{"conversationId":"t","change":)"
        R"({"type":"snapshot","revision":4,"conversationState":{"id":"t","hostId":"local","title":"x",)"
        R"("threadRuntimeStatus":{"type":"active","activeFlags":["waitingOnUserInput"]},)"
        R"("turns":[{"turnId":"u","status":"inProgress","items":[{"type":"agentMessage","text":"hi"}]}]}}}})";
    // Chunks of 3 bytes make the parser join keys and strings across its input.
    const IPCValue message = ipc::parse(frame, 3);
    CodexIPCRuntimeProjection projection;
    // Looking up a member gives a pointer, null when it is absent. The frame contains both
    // members, so they can be followed without a check.
    ASSERT_TRUE(projection.apply(*(*message[u"params"_s])[u"change"_s], thread));
    // The turn has no start time, so the instant can be any number here.
    const auto snapshot = projection.snapshot(100);
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->phase, SessionPhase::waitingForUser);
    EXPECT_EQ(snapshot->turnID, u"u"_s);
    // The null pointer shows that the title never reached the held state.
    EXPECT_EQ((*projection.state())[u"title"_s], nullptr);
}

} // namespace

} // namespace codexIPCRuntimeProjectionTest
