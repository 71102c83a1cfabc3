/*
 * Drives an observer, started through `RuntimeProbe`, against a fake hub in a temporary home and
 * checks how it reads frames and fills in its own requests. A frame is a four-byte length, lowest
 * byte first, then a JSON body. `Connected` stops once the "initialize" request has been read, so
 * each test chooses when and in what shape the welcome arrives. Outcomes show up as health states,
 * diagnostics and messages back at the hub, and timeouts are reached by moving `probe.uptime` by
 * hand.
 */
#include "core/codex/ipc/CodexIPCEnvelope.h"
#include "core/codex/ipc/CodexIPCError.h"
#include "tests/core/codex/ipc/RuntimeProbe.h"
#include "tests/core/json/QStringPrinter.h"
#include "testsupport/CodexFakeHub.h"
#include "testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace codexRuntimeFramesTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;
using Health = CodexRuntimeHealth;
using nlohmann::json;

namespace {

// An observer connected to a hub that has only taken its "initialize" request.
struct Connected
{
    // `home` comes first because the hub is built from its path. Destruction runs the other way,
    // so the directory outlives everything that uses it.
    TemporaryDirectory home;
    CodexFakeHub hub{home.path()};
    RuntimeProbe probe;
    std::optional<CodexFakeHub::Client> client;
    json initialize;

    // A constructor can't use ASSERT macros, so a failed accept just leaves `client` empty. Tests
    // must check it before using `->`.
    Connected()
    {
        probe.start(home.path());
        client = hub.accept();
        if (client)
            initialize = client->receive().value_or(json());
    }

    // Built from the captured request so that it answers that very handshake. It is only the body:
    // callers either frame it or parse it again.
    std::string welcome() const
    {
        return CodexFakeHub::response(initialize,
                                      {{"resultType", "success"}, {"result", {{"clientId", clientID}}}})
            .dump();
    }
};

TEST(CodexRuntimeFrames, ReadsALengthThatArrivesInPieces)
{
    Connected connection;
    ASSERT_TRUE(connection.client);
    const std::string frame = CodexFakeHub::frame(connection.welcome());
    // The length is split into 1 and 3 bytes and the body starts at offset 4. Draining between the
    // sends keeps the pieces from reaching the observer as one read.
    ASSERT_TRUE(connection.client->sendRaw(frame.substr(0, 1)));
    ASSERT_TRUE(connection.client->drained());
    ASSERT_TRUE(connection.client->sendRaw(frame.substr(1, 3)));
    ASSERT_TRUE(connection.client->drained());
    ASSERT_TRUE(connection.client->sendRaw(frame.substr(4)));
    EXPECT_TRUE(connection.probe.waitForHealth(Health::connected));
}

TEST(CodexRuntimeFrames, RefusesAnEmptyOrOversizedLength)
{
    // One value below the accepted range and one above it: 536,870,913 is 2^29 + 1.
    for (const std::uint32_t length : {0u, 536'870'913u}) {
        SCOPED_TRACE(length);
        Connected connection;
        ASSERT_TRUE(connection.client);
        // 536,870,913 is 0x20000001, so the bytes are 01 00 00 20. The braces build the string
        // from a list of characters, which keeps zero bytes that a C string would end at.
        const std::string header{static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
                                 static_cast<char>((length >> 16) & 0xFF), static_cast<char>(length >> 24)};
        // No body follows, so the refusal has to come from the length alone.
        ASSERT_TRUE(connection.client->sendRaw(header));
        EXPECT_TRUE(connection.probe.waitForDiagnostic(u"limit"_s));
        EXPECT_TRUE(connection.probe.waitForHealth(Health::retrying));
        EXPECT_TRUE(connection.client->closedByPeer());
    }
}

TEST(CodexRuntimeFrames, ReadsALargeBodyInChunks)
{
    Connected connection;
    ASSERT_TRUE(connection.client);
    json welcome = json::parse(connection.welcome());
    // Adds 196,708 characters under a key the handshake has no use for. Reaching `connected` shows
    // that the body was put together whole and that the extra key did no harm.
    welcome["padding"] = std::string(3 * 65'536 + 100, 'x');
    ASSERT_TRUE(connection.client->send(welcome));
    EXPECT_TRUE(connection.probe.waitForHealth(Health::connected));
}

TEST(CodexRuntimeFrames, GivesABodyTwentySeconds)
{
    Connected connection;
    ASSERT_TRUE(connection.client);
    ASSERT_TRUE(connection.client->send(json::parse(connection.welcome())));
    ASSERT_TRUE(connection.probe.waitForHealth(Health::connected));
    auto& client = *connection.client;
    // A request of the hub whose rest comes `delay` seconds after its length; returns the rest.
    const auto slowRequest = [&](const std::string& requestID, double delay, std::string& rest) {
        // The first 10 bytes are the length and 6 bytes of body, byte 10 follows once the clock
        // has moved, and the rest starts at 11. `rest` is an out parameter because ASSERT macros
        // need a function returning void. They leave only this lambda, hence
        // ASSERT_NO_FATAL_FAILURE around the calls.
        const std::string frame =
            CodexFakeHub::frame(json{{"type", "client-discovery-request"}, {"requestId", requestID}}.dump());
        ASSERT_TRUE(client.sendRaw(frame.substr(0, 10)));
        ASSERT_TRUE(client.drained());
        connection.probe.uptime = connection.probe.uptime + delay;
        // An iteration already waiting took its time before the clock moved: one more byte
        // lets the next one see it.
        ASSERT_TRUE(client.sendRaw(frame.substr(10, 1)));
        ASSERT_TRUE(client.drained());
        rest = frame.substr(11);
    };
    std::string rest;
    ASSERT_NO_FATAL_FAILURE(slowRequest("in-time", 19.9, rest));
    ASSERT_TRUE(client.sendRaw(rest));
    const auto answer = client.receiveMatching("client-discovery-response");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->at("requestId"), "in-time");

    // The clock already stands 19.9 s further on, yet this frame gets twenty seconds of its own. A
    // delay of exactly 20 is already too late.
    ASSERT_NO_FATAL_FAILURE(slowRequest("late", 20, rest));
    // The observer may already have closed on the late byte, so the rest can find no reader.
    client.sendRaw(rest);
    EXPECT_TRUE(connection.probe.waitForDiagnostic(u"limit"_s));
}

TEST(CodexRuntimeFrames, APeerClosingInsideAFrameIsMalformed)
{
    Connected connection;
    ASSERT_TRUE(connection.client);
    // Cuts the frame after its length and 6 bytes of body, so the close falls inside a body whose
    // size is already known.
    ASSERT_TRUE(connection.client->sendRaw(CodexFakeHub::frame(connection.welcome()).substr(0, 10)));
    connection.client->close();
    EXPECT_TRUE(connection.probe.waitForDiagnostic(u"malformed"_s));
    EXPECT_TRUE(connection.probe.waitForHealth(Health::retrying));
}

TEST(CodexRuntimeFrames, AHubThatStopsReadingEndsTheConnectionWithoutSignals)
{
    Connected connection;
    ASSERT_TRUE(connection.client);
    ASSERT_TRUE(connection.client->send(json::parse(connection.welcome())));
    ASSERT_TRUE(connection.probe.waitForHealth(Health::connected));
    // Every request is refused with a frame the hub never reads, until the client's buffer is full.
    std::string requests;
    for (int i = 0; i < 40'000; ++i)
        requests += CodexFakeHub::frame(json{{"type", "request"}, {"requestId", std::to_string(i)}}.dump());
    // The result goes unchecked because the observer may drop the connection while this is still
    // being written.
    connection.client->sendRaw(requests);
    EXPECT_TRUE(connection.probe.waitForDiagnostic(u"malformed"_s));
}

TEST(CodexRuntimeFrames, IntroducesItselfWithVersionZeroAndAsksWithVersionOne)
{
    Connected connection;
    ASSERT_TRUE(connection.client);
    const json& initialize = connection.initialize;
    // No client ID has been assigned yet, so a fixed name stands in the source field. The ID from
    // the welcome replaces it in the discovery below.
    EXPECT_EQ(initialize.at("version"), 0);
    EXPECT_EQ(initialize.at("sourceClientId"), "initializing-client");
    EXPECT_EQ(initialize.at("params"), (json{{"clientType", "ferrolune"}}));
    const std::string requestID = initialize.at("requestId");
    // Upper-casing changes nothing only if the ID has no lower-case letters; digits and hyphens
    // pass either way.
    EXPECT_EQ(requestID, QString::fromStdString(requestID).toUpper().toStdString());
    EXPECT_FALSE(initialize.contains("targetClientId"));

    // Configured before the welcome is sent, so the discovery has to wait for the handshake to
    // finish.
    connection.probe.observer().configure({sessionID(1)}, {});
    ASSERT_TRUE(connection.client->send(json::parse(connection.welcome())));
    const auto discovery = connection.client->receiveMatching("request", "thread-owner-discovery");
    ASSERT_TRUE(discovery);
    EXPECT_EQ(discovery->at("version"), 1);
    EXPECT_EQ(discovery->at("sourceClientId"), clientID);
    EXPECT_EQ(discovery->at("params"), (json{{"hostId", "local"}, {"conversationId", threadID(1)}}));
    EXPECT_FALSE(discovery->contains("targetClientId"));

    // EXPECT_THROW checks only the type. The inner catch looks at the reason and throws again so
    // that the outer check still sees the exception.
    EXPECT_THROW(
        {
            try {
                CodexIPCEnvelope::request(u"thread-archive"_s, u"id"_s, u"client"_s, std::nullopt,
                                          std::nullopt);
            } catch (const CodexIPCError& error) {
                EXPECT_EQ(error.reason(), CodexIPCErrorCase::unsupported);
                throw;
            }
        },
        CodexIPCError);
}

} // namespace

} // namespace codexRuntimeFramesTest
