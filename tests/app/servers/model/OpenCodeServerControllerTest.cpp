/*
 * Tests the controller that polls an OpenCode server, and the form that connects to one.
 * Connecting names the server and configure(true) starts a loop of read, publish and sleep; the
 * transport is a switchable fake and the sleeps run on a fake clock, so a test moves the loop by
 * advancing time. Unless a gate holds the request, the first read has finished when
 * connectAndPoll() returns. Signal spies then tell real changes from repeated results. The form
 * test needs no controller: it works on a fake store and its published state.
 */
#include "app/servers/OpenCodeServerController.h"

#include "app/servers/OpenCodeServerConnectionForm.h"
#include "core/json/JsonText.h"
#include "core/servers/OpenCodeServerError.h"
#include "testsupport/store/FakeStoreClock.h"
#include "testsupport/store/StoreOverFakes.h"
#include "testsupport/workbench/FakeWorkbenchStore.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

namespace ferrolune::test::openCodeServerControllerTest {
namespace {

using namespace Qt::StringLiterals;
using Case = OpenCodeServerError::Case;

// Holds a request until released.
class Gate final : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    // Emitted by the test to let the waiting read go on.
    void opened();
};

// A second-dialect server whose answers the test switches between success and a failure.
class SwitchableTransport final : public OpenCodeServerTransport
{
public:
    // While set, reads throw this case; reset it to make the server answer again.
    std::optional<Case> failure;
    std::string status = "running";
    Gate* gate = nullptr;
    // The next read takes this long on `clock`.
    FakeStoreClock* clock = nullptr;
    // Spent by the first request that finds a clock, so a poll of several requests is delayed
    // once.
    double nextReadTakes = 0;

    QCoro::Task<QByteArray> read(QNetworkRequest request, QPointer<TaskCancellation>) override
    {
        // The exchange hands over the duration and leaves 0 behind: with 12 set, the first request
        // moves the clock by 12 and the following ones by nothing.
        if (clock)
            clock->setNow(clock->now() + std::exchange(nextReadTakes, 0.0));
        // The gate comes before the failure check, so what is set while a request waits decides
        // how it ends.
        if (gate)
            co_await qCoro(gate, &Gate::opened);
        if (failure)
            throw OpenCodeServerError(*failure);
        // Paths other than the version and the active sessions get the session list. Both session
        // answers name ses_a, which lets the controller join the status to the listed session.
        const QString path = request.url().path();
        Json body;
        if (path == u"/api/info")
            body = {{"version", "2.0.27"}};
        else if (path == u"/api/session/active")
            body = {{"data", {{"ses_a", {{"type", status}}}}}};
        else
            body = {{"data", Json::array({{{"id", "ses_a"}, {"time", {{"updated", 1}}}}})}};
        co_return QByteArray::fromStdString(body.dump());
    }
};

class OpenCodeServerControllerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StoreOverFakes::ensureApplication(); }

    void connectAndPoll()
    {
        // The server has to be known before polling is switched on, as configure(true) reads at
        // once.
        controller.connectTo(u"http://127.0.0.1:4096"_s, OpenCodeServerProtocol::v2, {});
        controller.configure(true);
    }

    // Declared before the controller, which uses the clock and so must be destroyed first.
    FakeStoreClock clock;
    std::shared_ptr<SwitchableTransport> transport = std::make_shared<SwitchableTransport>();
    OpenCodeServerController controller{transport, clock};
};

TEST_F(OpenCodeServerControllerTest, BacksOffAfterFailuresAndResetsOnSuccess)
{
    transport->failure = Case::unavailable;
    connectAndPoll();
    // Each advance ends exactly one sleep. The delay doubles from 5 with every failure, and 80 is
    // cut to 60, so the list below holds 60 twice before success brings it back to 5.
    for (const double wait : {5, 10, 20, 40, 60})
        clock.advance(wait);
    transport->failure.reset();
    clock.advance(60);
    clock.advance(5);
    EXPECT_EQ(clock.sleeps(), (QList<double>{5, 10, 20, 40, 60, 60, 5, 5}));
    EXPECT_FALSE(controller.error());
    ASSERT_EQ(controller.sessionRows().size(), 1);
    EXPECT_EQ(controller.sessionRows().front().phase, SessionPhase::running);
    EXPECT_EQ(controller.version(), u"2.0.27"_s);
}

TEST_F(OpenCodeServerControllerTest, PublishesARepeatedFailureOnce)
{
    // One good read first, so that the failure has a running row and live evidence to take back.
    connectAndPoll();
    ASSERT_TRUE(controller.activityEvidence());
    QSignalSpy published(&controller, &OpenCodeServerController::publishedChanged);
    QSignalSpy changed(&controller, &OpenCodeServerController::changed);
    transport->failure = Case::authentication;
    clock.advance(5);
    EXPECT_EQ(controller.error(), u"本机服务拒绝认证，请确认服务密码。"_s);
    // The row stays listed after the failure, but its phase is no longer claimed.
    EXPECT_EQ(controller.sessionRows().front().phase, SessionPhase::unknown);
    EXPECT_FALSE(controller.activityEvidence());
    // Error, phase and evidence change together and are announced with one signal of each kind.
    EXPECT_EQ(published.size(), 1);
    EXPECT_EQ(changed.size(), 1);

    // The first failure also sleeps 5, so this advance does run a second failing read; its result
    // is the same and stays silent.
    clock.advance(5);
    EXPECT_EQ(published.size(), 1);
    EXPECT_EQ(changed.size(), 1);
}

TEST_F(OpenCodeServerControllerTest, CallsIdenticalReadsNoChange)
{
    connectAndPoll();
    QSignalSpy changed(&controller, &OpenCodeServerController::changed);
    transport->status = "running";
    clock.advance(5);
    EXPECT_EQ(changed.size(), 0);
    // A running session after the last evidence lapsed revives it.
    clock.setNow(clock.now() + 40);
    // This read comes 45 after the last one. Its content is the same as before, so the signal can
    // only stem from the renewed evidence.
    clock.advance(5);
    EXPECT_EQ(changed.size(), 1);
}

// Whether the last read lapsed, and whether a new one is live, are the evidence's to say: with a
// lifetime other than the default, a running session revives the evidence exactly at the edge of
// the last read, and not from a read that took longer than its lifetime.
TEST_F(OpenCodeServerControllerTest, RevivesAtTheEdgesOfTheEvidencesOwnLifetime)
{
    constexpr double lifetime = 12;
    // With the default value, a controller that ignored its lifetime argument would pass
    // unnoticed.
    static_assert(lifetime != OpenCodeActivityEvidence::defaultLifetime);
    constexpr double poll = 5;
    OpenCodeServerController shortLived(transport, clock, nullptr, lifetime);
    shortLived.connectTo(u"http://127.0.0.1:4096"_s, OpenCodeServerProtocol::v2, {});
    shortLived.configure(true);
    QSignalSpy changed(&shortLived, &OpenCodeServerController::changed);
    // Stops one poll interval short of the target and advances the rest, so the sleeping loop
    // wakes and reads exactly at that instant.
    const auto pollAt = [&](Instant at) {
        clock.setNow(at - poll);
        clock.advance(poll);
    };

    // This read at 11.5 also renews the evidence, so the next one is measured from here: 12 later
    // is exactly the lifetime, and that already counts as lapsed.
    pollAt(clock.now() + lifetime - 0.5);
    EXPECT_EQ(changed.size(), 0) << "the last read is still live";
    pollAt(clock.now() + lifetime);
    EXPECT_EQ(changed.size(), 1) << "the last read lapsed";

    const auto revivals = changed.size();
    transport->clock = &clock;
    transport->nextReadTakes = lifetime;
    // Two lifetimes on, the earlier evidence has surely lapsed, so only the slowness of this read
    // can hold back a revival.
    const Instant slowReadStart = clock.now() + 2 * lifetime;
    pollAt(slowReadStart);
    ASSERT_TRUE(shortLived.activityEvidence());
    // Evidence is dated from the start of a read, not its end. With the read taking 12, it is
    // already 12 old on arrival and therefore not live.
    EXPECT_EQ(shortLived.activityEvidence()->observedAt, slowReadStart);
    EXPECT_EQ(clock.now(), slowReadStart + lifetime);
    EXPECT_EQ(changed.size(), revivals) << "a read as old as its lifetime revives nothing";
}

TEST_F(OpenCodeServerControllerTest, DropsASnapshotThatArrivesAfterDisconnect)
{
    Gate gate;
    transport->gate = &gate;
    connectAndPoll();
    // The first request is still held at the gate here, so its answer will belong to a connection
    // that is gone.
    controller.disconnect();
    // The spies start after the disconnect, so its own signals are not counted.
    QSignalSpy changed(&controller, &OpenCodeServerController::changed);
    QSignalSpy published(&controller, &OpenCodeServerController::publishedChanged);
    Q_EMIT gate.opened();
    FakeStoreClock::resumeWoken();
    EXPECT_TRUE(controller.sessionRows().isEmpty());
    EXPECT_FALSE(controller.version());
    EXPECT_FALSE(controller.error());
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(published.size(), 0);
    // The released loop has ended as well: it did not go back to sleep for another poll.
    EXPECT_EQ(clock.pendingSleeps(), 0);
}

TEST_F(OpenCodeServerControllerTest, KeepsPollingAfterARefusedConnect)
{
    connectAndPoll();
    controller.connectTo(u"http://localhost:4096"_s, OpenCodeServerProtocol::v2, u"secret"_s);
    EXPECT_TRUE(controller.enabled());
    EXPECT_EQ(controller.sessionRows().size(), 1);
    EXPECT_TRUE(controller.error()->startsWith(u"请输入带端口的本机 HTTP 地址"_s));
    EXPECT_EQ(clock.pendingSleeps(), 1);
    clock.advance(5);
    // The next good read of the old connection clears the message.
    EXPECT_FALSE(controller.error());
}

TEST_F(OpenCodeServerControllerTest, SignalsWhenPollingStopsEvenWithNothingToClear)
{
    QSignalSpy changed(&controller, &OpenCodeServerController::changed);
    // Polling was never on, so switching it off is no change.
    controller.configure(false);
    EXPECT_EQ(changed.size(), 0);
    transport->status = "idle";
    connectAndPoll();
    const auto before = changed.size();
    // Repeating true while polling and then stopping give a single signal together. The session is
    // idle, so that signal does not depend on a running one being withdrawn.
    controller.configure(true);
    controller.configure(false);
    EXPECT_EQ(changed.size(), before + 1);
    EXPECT_FALSE(controller.activityEvidence());
    EXPECT_EQ(clock.pendingSleeps(), 0);
}

// The form sends what was typed, empties the password, and draws the store's OpenCode state.
TEST(OpenCodeServerConnectionFormTest, SendsWhatWasTypedAndDrawsTheState)
{
    FakeWorkbenchStore store;
    OpenCodeServerConnectionForm form;
    form.setStore(&store);
    EXPECT_FALSE(form.canConnect());
    // One blank is enough to enable the button: the form checks that something was typed and
    // leaves judging the address to the receiver.
    form.setAddress(u" "_s);
    EXPECT_TRUE(form.canConnect());
    form.setPassword(u"secret"_s);
    form.connectServer();
    EXPECT_TRUE(form.password().isEmpty());
    // The three spaces are two separators with the typed blank between them, so the address is
    // sent untrimmed. The dialect was not touched and goes out as v2.
    EXPECT_EQ(store.callLines(), QStringList{u"connectOpenCode   v2 secret"_s});
    // Sending the request is not enough; the form turns connected only when the store publishes an
    // enabled state.
    EXPECT_FALSE(form.connected());

    store.next.page<OpenCodeIntents>().error = u"请输入带端口的本机 HTTP 地址"_s;
    store.publish();
    EXPECT_EQ(form.errorText(), u"请输入带端口的本机 HTTP 地址"_s);
    // Replaces the whole page state, which also clears the error. Enabled without a version means
    // that no answer has come yet, hence the waiting line.
    store.next.page<OpenCodeIntents>() = {
        .enabled = true, .version = std::nullopt, .versionVerified = true, .error = {}};
    store.publish();
    EXPECT_TRUE(form.connected());
    EXPECT_TRUE(form.errorText().isEmpty());
    EXPECT_EQ(form.versionLine(), u"等待服务响应"_s);
    EXPECT_TRUE(form.versionToolTip().isEmpty());
    store.next.page<OpenCodeIntents>().version = u"2.0.27"_s;
    store.publish();
    EXPECT_EQ(form.versionLine(), u"OpenCode 2.0.27"_s);
    // An unverified version is still shown, with a suffix and a tooltip that the verified one
    // lacks.
    store.next.page<OpenCodeIntents>().versionVerified = false;
    store.publish();
    EXPECT_EQ(form.versionLine(), u"OpenCode 2.0.27 · 未核验版本"_s);
    EXPECT_FALSE(form.versionToolTip().isEmpty());
    EXPECT_EQ(form.dialectLabels(), (QStringList{u"1.x（已核验 1.18.29）"_s, u"2.x（已核验 2.0.27）"_s}));
    form.disconnectServer();
    EXPECT_EQ(store.callLines().last(), u"disconnectOpenCode"_s);
}

} // namespace
} // namespace ferrolune::test::openCodeServerControllerTest

#include "OpenCodeServerControllerTest.moc"
