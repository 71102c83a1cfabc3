/*
 * Tests the client that reads sessions from an OpenCode server, with a scripted transport in place
 * of the network. A test puts reply bodies into the transport, takes a snapshot and then checks
 * the result, the error or the requests that were sent. The transport is shared between the
 * fixture and its clients, so replies can be changed after a client was built. A snapshot asks for
 * server information, session statuses and the session listing, in that order, and may take the
 * listing from an earlier snapshot passed in. The tests of that reuse rest on counting requests:
 * three with a new listing, two without.
 */
#include "core/servers/OpenCodeServerClient.h"

#include "../codex/ObserverProbe.h"
#include "../codex/TaskWait.h"
#include "core/json/JsonText.h"
#include "core/servers/OpenCodeServerError.h"

#include <QDir>
#include <QMap>
#include <gtest/gtest.h>

namespace openCodeServerClientTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;
using Case = OpenCodeServerError::Case;
using Protocol = OpenCodeServerProtocol;

namespace {

// Answers each path with a fixed body and notes every request.
class ScriptedTransport final : public OpenCodeServerTransport
{
public:
    // Keyed by the URL's path alone, so a query such as `limit=100` does not matter for the
    // lookup.
    QMap<QString, QByteArray> bodies;
    QList<QNetworkRequest> requests;

    QCoro::Task<QByteArray> read(QNetworkRequest request, QPointer<TaskCancellation>) override
    {
        // Noted before the lookup, so a request that ends in an error is counted too.
        requests.append(request);
        const QString path = request.url().path();
        // Thrown inside the coroutine, so it reaches the client when it awaits the task, as a
        // failed request would.
        if (!bodies.contains(path))
            throw OpenCodeServerError(Case::unavailable);
        // A copy: the task would move a returned map entry out of the map.
        QByteArray body = bodies.value(path);
        co_return body;
    }

    QStringList paths() const
    {
        QStringList result;
        for (const QNetworkRequest& request : requests)
            result.append(request.url().path());
        return result;
    }
};

QByteArray text(const Json& value)
{
    return QByteArray::fromStdString(value.dump());
}

// `updated` is in milliseconds since 1970: the default 1700000000000 is read back as 1700000000
// seconds.
Json entry(const std::string& id, double updated = 1700000000000.0)
{
    return {
        {"id", id}, {"title", "Fix the build"}, {"time", {{"updated", updated}}}, {"directory", "/srv/app"}};
}

class OpenCodeServerClientTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    // The baseline is a healthy server of the verified version with one session and no status.
    // Tests change single replies from here, and the reuse test calls it again to undo such
    // changes.
    void SetUp() override { serve(Protocol::v1, "1.18.29", Json::object(), Json::array({entry("ses_a")})); }

    void serve(Protocol protocol, const std::string& version, const Json& statuses, const Json& listing)
    {
        // The first dialect sends statuses and listing bare and reports `healthy`. The second
        // wraps both in `data`, has no such flag and uses other paths.
        if (protocol == Protocol::v1) {
            transport->bodies[u"/global/health"_s] = text({{"healthy", true}, {"version", version}});
            transport->bodies[u"/session/status"_s] = text(statuses);
            transport->bodies[u"/session"_s] = text(listing);
        } else {
            transport->bodies[u"/api/info"_s] = text({{"version", version}});
            transport->bodies[u"/api/session/active"_s] = text({{"data", statuses}});
            transport->bodies[u"/api/session"_s] = text({{"data", listing}});
        }
    }

    // Each call builds a separate client on the shared transport. The reuse test depends on that,
    // as a listing counts only for the client that read it.
    OpenCodeServerClient client(Protocol protocol = Protocol::v1, const QString& password = {}) const
    {
        return OpenCodeServerClient(u"http://127.0.0.1:4096"_s, protocol, password, transport);
    }

    // Returns the reason of a failed snapshot, or nothing if it succeeded, so one table can hold
    // both outcomes. Other exceptions are not caught and fail the test.
    static std::optional<Case> failure(const OpenCodeServerClient& reader)
    {
        try {
            waitForTask(reader.snapshot(std::nullopt, 100));
        } catch (const OpenCodeServerError& error) {
            return error.reason();
        }
        return std::nullopt;
    }

    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
};

TEST(OpenCodeServerProtocolTest, AcceptsVersionsFromTheVerifiedOneWithinItsMajor)
{
    struct Row
    {
        Protocol protocol;
        QString version;
        bool accepted;
        bool verified;
    };
    // A version needs three numeric parts, the major of its dialect and at least the verified
    // version, 1.18.29 or 2.0.27. Leading zeros as in "001.18.29" still compare as a number, but
    // the text differs from the verified one, so it is accepted without being verified.
    // "1.18.0000029" is refused altogether.
    const Row cases[] = {
        {Protocol::v1, u"1.18.29"_s, true, true},        {Protocol::v1, u"1.18.30"_s, true, false},
        {Protocol::v1, u"1.19.0"_s, true, false},        {Protocol::v1, u"001.18.29"_s, true, false},
        {Protocol::v1, u"1.18.28"_s, false, false},      {Protocol::v1, u"1.18"_s, false, false},
        {Protocol::v1, u"1.18.29-beta"_s, false, false}, {Protocol::v1, u"v1.18.29"_s, false, false},
        {Protocol::v1, u"2.0.27"_s, false, false},       {Protocol::v1, u"1.18.0000029"_s, false, false},
        {Protocol::v1, u"1..29"_s, false, false},        {Protocol::v2, u"2.0.27"_s, true, true},
        {Protocol::v2, u"2.1.0"_s, true, false},         {Protocol::v2, u"3.0.0"_s, false, false},
        {Protocol::v2, u"1.18.29"_s, false, false},
    };
    for (const Row& c : cases) {
        const OpenCodeServerDialect& dialect = OpenCodeServerDialect::of(c.protocol);
        EXPECT_EQ(dialect.accepts(c.version), c.accepted) << c.version.toStdString();
        // `isVerified` is asked only after `accepts`, so its answer for a refused version is not
        // tested.
        EXPECT_EQ(dialect.accepts(c.version) && dialect.isVerified(c.version), c.verified)
            << c.version.toStdString();
    }
}

TEST_F(OpenCodeServerClientTest, AcceptsOnlyLoopbackAddressesWithAPort)
{
    // The written form counts, not just what a URL parser makes of it: an upper-case scheme, an
    // empty query after `?` and an empty user before `@` are refused. A single trailing slash is
    // the one addition allowed after the port.
    const std::pair<QString, bool> cases[] = {
        {u"http://127.0.0.1:4096"_s, true},    {u"http://127.0.0.1:4096/"_s, true},
        {u"http://[::1]:4096"_s, true},        {u"http://[::1]:4096/"_s, true},
        {u"https://127.0.0.1:4096"_s, false},  {u"HTTP://127.0.0.1:4096"_s, false},
        {u"http://localhost:4096"_s, false},   {u"http://127.0.0.1"_s, false},
        {u"http://127.0.0.1:0"_s, false},      {u"http://127.0.0.1:4096/api"_s, false},
        {u"http://127.0.0.1:4096?"_s, false},  {u"http://127.0.0.1:4096#x"_s, false},
        {u"http://@127.0.0.1:4096"_s, false},  {u"http://user@127.0.0.1:4096"_s, false},
        {u"http://192.168.1.2:4096"_s, false}, {u" "_s, false},
    };
    for (const auto& [address, accepted] : cases) {
        bool built = true;
        try {
            // The constructor checks the address, so a bad one fails before any request can be
            // sent.
            OpenCodeServerClient(address, Protocol::v2, {}, transport);
        } catch (const OpenCodeServerError& error) {
            EXPECT_EQ(error.reason(), Case::invalidAddress);
            built = false;
        }
        EXPECT_EQ(built, accepted) << address.toStdString();
    }
}

TEST_F(OpenCodeServerClientTest, SendsBasicAuthenticationOnlyWithAPassword)
{
    EXPECT_FALSE(client(Protocol::v1).authorization());
    EXPECT_EQ(client(Protocol::v1, u"secret"_s).authorization(), QByteArray("Basic b3BlbmNvZGU6c2VjcmV0"));
    // The limit is inclusive: 4096 characters pass and 4097 are refused.
    EXPECT_NO_THROW(client(Protocol::v1, QString(4096, u'p')));
    EXPECT_THROW(client(Protocol::v1, QString(4097, u'p')), OpenCodeServerError);
    // The `_s` literal keeps its full length of three characters, so the null character really
    // reaches the client and does not end the string.
    EXPECT_THROW(client(Protocol::v1, u"a\0b"_s), OpenCodeServerError);

    waitForTask(client(Protocol::v1, u"secret"_s).snapshot(std::nullopt, 100));
    for (const QNetworkRequest& request : transport->requests) {
        EXPECT_EQ(request.rawHeader("Authorization"), QByteArray("Basic b3BlbmNvZGU6c2VjcmV0"));
        EXPECT_EQ(request.rawHeader("Accept"), QByteArray("application/json"));
    }
    // The listing is requested last, and its limit of 100 matches the most entries a reply may
    // hold.
    EXPECT_EQ(transport->requests.back().url().query(), u"limit=100"_s);
}

TEST_F(OpenCodeServerClientTest, BuildsSessionsWithStableIds)
{
    // Written out in full, so that a change in how ids are derived fails here. Ids have to stay
    // the same from one snapshot to the next.
    EXPECT_EQ(OpenCodeServerClient::sessionID(u"http://127.0.0.1:4096"_s, u"ses_abc"_s),
              u"opencode-official-2b246dedbf291bcdf6f58f147ae7ab76bd1bf60ddbdc92306d7bcab97d2214f2"_s);
    // The address enters the id as it was written. Both spellings are accepted by the constructor,
    // yet they give different ids.
    EXPECT_NE(OpenCodeServerClient::sessionID(u"http://127.0.0.1:4096/"_s, u"ses_abc"_s),
              OpenCodeServerClient::sessionID(u"http://127.0.0.1:4096"_s, u"ses_abc"_s));

    // One complete session, one with the least a reply may hold, and one with an overlong title in
    // the home directory.
    Json listing = Json::array({entry("ses_a"), entry("ses_b", 0), entry("ses_c")});
    listing[1].erase("title");
    listing[1]["directory"] = "";
    listing[2]["directory"] = QDir::homePath().toStdString();
    listing[2]["title"] = std::string(250, 'x');
    serve(Protocol::v1, "1.18.30", {{"ses_a", {{"type", "busy"}}}, {"ses_c", {{"type", "idle"}}}}, listing);
    const OpenCodeServerSnapshot snapshot = waitForTask(client().snapshot(std::nullopt, 100));
    EXPECT_EQ(snapshot.version, u"1.18.30"_s);
    // 1.18.30 is newer than the verified 1.18.29, so it is read but marked.
    EXPECT_FALSE(snapshot.isVerifiedVersion);
    ASSERT_EQ(snapshot.sessions.size(), 3);
    const AgentSession& first = snapshot.sessions.at(0);
    EXPECT_EQ(first.id, OpenCodeServerClient::sessionID(u"http://127.0.0.1:4096"_s, u"ses_a"_s));
    EXPECT_EQ(first.phase, SessionPhase::running);
    EXPECT_EQ(first.title, u"Fix the build"_s);
    EXPECT_EQ(first.projectName, u"app"_s);
    EXPECT_EQ(first.provider, AgentProvider::openCode);
    EXPECT_EQ(first.updatedAt, instantFromUnix(1700000000));
    EXPECT_EQ(first.workspacePath, u"/srv/app"_s);
    const AgentSession& second = snapshot.sessions.at(1);
    // Without a title the session is named after its provider.
    EXPECT_EQ(second.title, u"OpenCode"_s);
    // Zero is a valid instant and not a missing one.
    EXPECT_EQ(second.updatedAt, instantFromUnix(0));
    EXPECT_FALSE(second.workspaceKey);
    const AgentSession& third = snapshot.sessions.at(2);
    // "idle" does not say whether the work was finished, so the phase stays unknown.
    EXPECT_EQ(third.phase, SessionPhase::unknown);
    // Cut from 250 characters to 200.
    EXPECT_EQ(third.title.size(), 200);
    // The home directory is not taken for a project: the session gets the key "none" and no path.
    // The second session, whose directory was empty, has no key at all.
    EXPECT_EQ(third.workspaceKey, u"none"_s);
    EXPECT_FALSE(third.workspacePath);
}

TEST_F(OpenCodeServerClientTest, RefusesMalformedReplies)
{
    // Builds an object of `count` distinct keys, s0, s1 and so on, that share one value.
    const auto many = [](int count, const Json& value) {
        Json object = Json::object();
        for (int index = 0; index < count; ++index)
            object["s" + std::to_string(index)] = value;
        return object;
    };
    const auto listingOf = [](int count) {
        Json array = Json::array();
        for (int index = 0; index < count; ++index)
            array.push_back(entry("ses_" + std::to_string(index)));
        return array;
    };
    // Takes any JSON value, so that an id of the wrong type can be served as well.
    const auto withID = [](const Json& id) {
        Json one = entry("x");
        one["id"] = id;
        return Json::array({one});
    };
    const auto updatedAt = [](const Json& updated) {
        Json one = entry("x");
        one["time"]["updated"] = updated;
        return Json::array({one});
    };
    struct Row
    {
        const char* name;
        Json statuses;
        Json listing;
        std::optional<OpenCodeServerError::Case> expected;
    };
    // Limits come in pairs, the last accepted value beside the first refused one: 100 and 101
    // entries, 4096 and 4097 statuses, ids of 256 and 257 bytes. The instant 32503680000000 ms is
    // the start of the year 3000 and already too late, one millisecond less is accepted. An
    // unknown status does harm only if its session is listed.
    const Row cases[] = {
        {"100 entries", Json::object(), listingOf(100), std::nullopt},
        {"101 entries", Json::object(), listingOf(101), Case::invalidResponse},
        {"4096 statuses", many(4096, {{"type", "idle"}}), listingOf(1), std::nullopt},
        {"4097 statuses", many(4097, {{"type", "idle"}}), listingOf(1), Case::invalidResponse},
        {"id of 256 bytes", Json::object(), withID(std::string(256, 'i')), std::nullopt},
        {"id of 257 bytes", Json::object(), withID(std::string(257, 'i')), Case::invalidResponse},
        {"empty id", Json::object(), withID(""), Case::invalidResponse},
        {"id with a tab", Json::object(), withID("a\tb"), Case::invalidResponse},
        {"numeric id", Json::object(), withID(7), Case::invalidResponse},
        {"duplicate id", Json::object(), Json::array({entry("x"), entry("x")}), Case::invalidResponse},
        {"updated 0", Json::object(), updatedAt(0), std::nullopt},
        {"updated -1", Json::object(), updatedAt(-1), Case::invalidResponse},
        {"updated true", Json::object(), updatedAt(true), Case::invalidResponse},
        {"updated year 3000", Json::object(), updatedAt(32503680000000.0), Case::invalidResponse},
        {"updated just before", Json::object(), updatedAt(32503679999999.0), std::nullopt},
        {"listing not an array", Json::object(), Json::object(), Case::invalidResponse},
        {"unknown status of an unlisted session",
         {{"other", {{"type", "weird"}}}},
         listingOf(1),
         std::nullopt},
        {"unknown status of a listed session",
         {{"ses_0", {{"type", "weird"}}}},
         listingOf(1),
         Case::invalidResponse},
        {"status without a type", {{"ses_0", "busy"}}, listingOf(1), Case::invalidResponse},
    };
    for (const Row& c : cases) {
        // Replaces all three replies, so nothing is left over from the row before.
        serve(Protocol::v1, "1.18.29", c.statuses, c.listing);
        EXPECT_EQ(failure(client()), c.expected) << c.name;
    }
}

TEST_F(OpenCodeServerClientTest, ChecksTheServerInformation)
{
    // A missing or false `healthy` makes the reply invalid, while a missing, numeric or too old
    // `version` counts as unsupported.
    const std::pair<Json, std::optional<Case>> cases[] = {
        {{{"healthy", true}, {"version", "1.18.29"}}, std::nullopt},
        {{{"healthy", false}, {"version", "1.18.29"}}, Case::invalidResponse},
        {{{"version", "1.18.29"}}, Case::invalidResponse},
        {{{"healthy", true}}, Case::unsupportedVersion},
        {{{"healthy", true}, {"version", 1}}, Case::unsupportedVersion},
        {{{"healthy", true}, {"version", "1.18.28"}}, Case::unsupportedVersion},
        {Json::array(), Case::invalidResponse},
    };
    for (const auto& [information, expected] : cases) {
        // Statuses and listing stay as `SetUp` left them, so a failure comes from this reply
        // alone.
        transport->bodies[u"/global/health"_s] = text(information);
        EXPECT_EQ(failure(client()), expected) << information.dump();
    }
    transport->bodies[u"/global/health"_s] = "not json";
    EXPECT_EQ(failure(client()), Case::invalidResponse);
    // A repeated key is refused, not read as its last value.
    transport->bodies[u"/global/health"_s] = R"({"healthy":false,"healthy":true,"version":"1.18.29"})";
    EXPECT_EQ(failure(client()), Case::invalidResponse);
    transport->bodies[u"/global/health"_s] = QByteArray(1048577, ' ');
    EXPECT_EQ(failure(client()), Case::invalidResponse);
}

TEST_F(OpenCodeServerClientTest, ReadsTheSecondDialect)
{
    Json listing = Json::array({entry("ses_a")});
    // In this dialect the directory sits below `location`, not at the top of the entry.
    listing[0].erase("directory");
    listing[0]["location"] = {{"directory", "/srv/web"}};
    // A working session is "running" here, where the first dialect says "busy".
    serve(Protocol::v2, "2.0.27", {{"ses_a", {{"type", "running"}}}}, listing);
    const OpenCodeServerSnapshot snapshot = waitForTask(client(Protocol::v2).snapshot(std::nullopt, 100));
    EXPECT_TRUE(snapshot.isVerifiedVersion);
    ASSERT_EQ(snapshot.sessions.size(), 1);
    EXPECT_EQ(snapshot.sessions.front().phase, SessionPhase::running);
    EXPECT_EQ(snapshot.sessions.front().projectName, u"web"_s);
    // Pins the order too: the statuses are known before the listing is read, which lets the client
    // decide whether it needs a new one.
    EXPECT_EQ(transport->paths(), (QStringList{u"/api/info"_s, u"/api/session/active"_s, u"/api/session"_s}));
}

TEST_F(OpenCodeServerClientTest, ReusesAFreshListingOfTheSameClient)
{
    const OpenCodeServerClient reader = client();
    const OpenCodeServerSnapshot first = waitForTask(reader.snapshot(std::nullopt, 100));
    // From here on only the requests of the next snapshot are counted.
    transport->requests.clear();
    // The listing was read at 100, so at 159 it is 59 seconds old and still fresh. Information and
    // statuses are read again, which makes two requests.
    const OpenCodeServerSnapshot second = waitForTask(reader.snapshot(first, 159));
    EXPECT_EQ(transport->requests.size(), 2);
    // Reuse keeps the original time of reading. If it moved along, a listing could be reused
    // forever.
    EXPECT_EQ(second.directory.readAt, 100);

    struct Row
    {
        const char* name;
        std::function<void()> change;
        OpenCodeServerClient reader;
        double uptime;
    };
    // Each row breaks one condition for reuse. At 160 the listing is 60 seconds old, which is too
    // old, and 99 lies before the reading at 100. The last row passes a client that did not read
    // the listing.
    const Row cases[] = {
        {"a new running session the listing lacks",
         [this] {
             transport->bodies[u"/session/status"_s] = text({{"ses_new", {{"type", "busy"}}}});
         },
         reader, 110},
        {"another version",
         [this] {
             transport->bodies[u"/global/health"_s] = text({{"healthy", true}, {"version", "1.18.30"}});
         },
         reader, 110},
        {"60 seconds later", [] {}, reader, 160},
        {"uptime going back", [] {}, reader, 99},
        {"a new client", [] {}, client(), 110},
    };
    for (const Row& c : cases) {
        // Restores the baseline first, so that the change of one row does not reach the next.
        SetUp();
        c.change();
        transport->requests.clear();
        const OpenCodeServerSnapshot again = waitForTask(c.reader.snapshot(first, c.uptime));
        EXPECT_EQ(transport->requests.size(), 3) << c.name;
        // The new listing carries the time of this snapshot, not the 100 of the one passed in.
        EXPECT_EQ(again.directory.readAt, c.uptime) << c.name;
    }

    // A running session still missing from the listing it was noted against does not force another.
    SetUp();
    transport->bodies[u"/session/status"_s] = text({{"ses_new", {{"type", "busy"}}}});
    // Starts without an earlier snapshot, so the listing is read at 200 and lacks `ses_new`, which
    // is noted as unmatched.
    const OpenCodeServerSnapshot noted = waitForTask(reader.snapshot(std::nullopt, 200));
    EXPECT_TRUE(noted.unmatchedRunningIDs.contains(u"ses_new"_s));
    transport->requests.clear();
    waitForTask(reader.snapshot(noted, 210));
    // Ten seconds later the session is still missing, but it was already noted. Without that note
    // a session the server never lists would cause a new listing with each snapshot.
    EXPECT_EQ(transport->requests.size(), 2);
}

} // namespace

} // namespace openCodeServerClientTest
