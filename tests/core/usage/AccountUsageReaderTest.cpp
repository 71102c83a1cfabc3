/*
 * Exercises AccountUsageReader end to end against a temporary home directory and a loopback HTTP
 * server. A test writes credential files into the home, builds a reader from the fixture's current
 * endpoints and environment, and then checks the snapshot, the recorded requests or the failure
 * reason. Both vendors share the one server, so the installed answer has to match the provider
 * that is read next. The cases cover the requests on the wire, refused credentials, accepted edge
 * cases and a credential that changes while the answer is on its way.
 */
#include "core/usage/AccountUsageReader.h"

#include "../codex/ObserverProbe.h"
#include "../codex/TaskWait.h"
#include "core/model/Cancelled.h"
#include "core/usage/AccountUsageHTTP.h"
#include "core/usage/AccountUsageReadError.h"
#include "platform/BuildInfo.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/network/LoopbackHttpServer.h"

#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace accountUsageReaderTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using ferrolune::loopback::LoopbackHttpServer;

namespace {

using Case = AccountUsageReadError::Case;

// A used_ratio of 0.5 comes back as a usedPercent of 50.0 in the first window, so the reader
// scales the fraction by 100.
const char* const kimiAnswer = R"({"usages":{"limit_7d":{"used_ratio":0.5}}})";
const char* const workBuddyAnswer = R"({"code":0,"data":{"limitNum":10,"credit":1}})";

class AccountUsageReaderTest : public ::testing::Test
{
public:
    static void SetUpTestSuite() { ensureApplication(); }

    AccountUsageReaderTest()
    {
        answer(200, kimiAnswer);
        endpoints.workBuddyService = QUrl(QString::fromUtf8(server.origin()));
        endpoints.kimiCodeService = endpoints.workBuddyService;
        endpoints.workBuddyDomains = {u"www.workbuddy.test"_s, u"billing.test"_s};
    }

    QString home() const { return QString::fromStdString(directory.path()); }
    std::string kimiCredential() const { return directory.file(".kimi/credentials/kimi-code.json"); }
    std::string workBuddyCredential() const
    {
        return directory.file(".config/CodeBuddyExtension/Data/Public/auth/workbuddy-desktop.info");
    }

    static void place(const std::string& path, const std::string& content)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        writeFile(path, content);
    }
    void signInKimi(const std::string& token = "kimi-token") const
    {
        place(kimiCredential(), R"({"access_token":")" + token + R"(","other":1})");
    }
    // Both arguments go into the JSON text unescaped. A token with a backslash and an n therefore
    // reaches the parser as a JSON escape and decodes to a real line break, and extra, which lands
    // after uid inside account, has to start with a comma.
    void signInWorkBuddy(const std::string& token = "a.b.c", const std::string& extra = "") const
    {
        place(workBuddyCredential(), R"({"auth":{"accessToken":")" + token +
                                         R"(","domain":"billing.test"},"account":{"uid":"u-1")" + extra +
                                         "}}");
    }

    // Replaces the handler for later requests. The lambda captures by value because it runs after
    // this call has returned, when references to the parameters would dangle.
    void answer(int status, QByteArray body, QList<std::pair<QByteArray, QByteArray>> headers = {})
    {
        server.setHandler([=](const LoopbackHttpServer::Request&) {
            return LoopbackHttpServer::response(status, headers, body);
        });
    }

    AccountUsageReader reader(AccountUsageHTTP::Deadlines deadlines = {2000ms, 4000ms}) const
    {
        return AccountUsageReader(home(), std::make_shared<AccountUsageHTTP>(deadlines, std::nullopt),
                                  environment, endpoints);
    }

    // Turns the outcome into a comparable value: the reason of an AccountUsageReadError, or
    // nothing when the read succeeds. Other exceptions pass through and fail the test.
    std::optional<Case> failureOf(const AgentProvider& provider,
                                  AccountUsageHTTP::Deadlines deadlines = {2000ms, 4000ms})
    {
        try {
            // The temporary reader lives to the end of this full expression, so it outlasts the
            // wait for its own task.
            waitForTask(reader(deadlines).read(provider));
        } catch (const AccountUsageReadError& error) {
            return error.reason();
        }
        return std::nullopt;
    }

    TemporaryDirectory directory;
    LoopbackHttpServer server;
    AccountUsageEndpoints endpoints;
    QHash<QString, QString> environment;
};

} // namespace

TEST_F(AccountUsageReaderTest, SendsEachVendorItsExactRequest)
{
    signInKimi();
    const auto snapshot = waitForTask(reader().read(AgentProvider::kimiCode));
    EXPECT_EQ(snapshot.windows.first().usedPercent, 50.0);

    signInWorkBuddy();
    answer(200, workBuddyAnswer);
    waitForTask(reader().read(AgentProvider::workBuddy));
    signInWorkBuddy("a.b.c", R"(,"enterpriseId":"e-9")");
    waitForTask(reader().read(AgentProvider::workBuddy));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    const QByteArray agent = "Ferrolune/" + BuildInfo::version().toUtf8();
    const struct
    {
        QByteArray method;
        QByteArray target;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
    } expected[] = {
        {"GET",
         "/coding/v1/usages",
         "",
         {{"Authorization", "Bearer kimi-token"},
          {"User-Agent", agent},
          {"Accept", "application/json"},
          {"Content-Type", "application/json"}}},
        {"POST",
         "/billing/meter/get-user-resource-summary",
         "{}",
         {{"Authorization", "Bearer a.b.c"},
          {"X-User-Id", "u-1"},
          {"X-Domain", "billing.test"},
          {"X-IDE-Type", "WorkBuddy"},
          {"X-IDE-Name", "WorkBuddy"},
          {"X-Product", "WorkBuddy"},
          {"Accept-Language", "zh"},
          {"User-Agent", agent},
          {"Accept", "application/json"},
          {"Content-Type", "application/json"}}},
        {"POST",
         "/v2/billing/meter/get-enterprise-user-usage",
         "{}",
         {{"Authorization", "Bearer a.b.c"},
          {"X-User-Id", "u-1"},
          {"X-Domain", "billing.test"},
          {"X-Enterprise-Id", "e-9"},
          {"X-Tenant-Id", "e-9"},
          {"X-IDE-Type", "WorkBuddy"},
          {"X-IDE-Name", "WorkBuddy"},
          {"X-Product", "WorkBuddy"},
          {"Accept-Language", "zh"},
          {"User-Agent", agent},
          {"Accept", "application/json"},
          {"Content-Type", "application/json"}}},
    };
    for (qsizetype index = 0; index < 3; ++index) {
        const auto& request = requests.at(index);
        EXPECT_EQ(request.method, expected[index].method);
        EXPECT_EQ(request.target, expected[index].target);
        EXPECT_EQ(request.body, expected[index].body);
        // Our headers in our order; the network layer's own (Host, Connection, …) may sit between.
        QList<std::pair<QByteArray, QByteArray>> ours;
        // Walks the received headers in wire order and keeps those that are expected, under the
        // expected spelling. The comparison thus ignores letter case in names but still fails on a
        // wrong value, a changed order, a missing header or one sent twice.
        for (const auto& [name, value] : request.headers)
            for (const auto& wanted : expected[index].headers)
                if (name.compare(wanted.first, Qt::CaseInsensitive) == 0)
                    ours.append({wanted.first, value});
        EXPECT_EQ(ours, expected[index].headers) << request.target.constData();
        // The filter above drops headers that a row does not list, so an enterprise header on the
        // first two requests would go unnoticed without this check. For index 2 both sides are
        // false, which demands the header.
        EXPECT_TRUE(request.values("X-Enterprise-Id").isEmpty() == (index != 2));
    }
}

// Expects a given reason for each credential state and no request at the server. A missing or
// unreadable file counts as notSignedIn, a token of the wrong shape as protectedCredential, and a
// bad domain, uid or service as unsupported.
TEST_F(AccountUsageReaderTest, RefusesCredentialsItCannotTrust)
{
    using Setup = std::function<void(AccountUsageReaderTest&)>;
    // The size row uses 131,073 bytes, one more than the largest file the next test accepts. Rows
    // that need a readable credential write one first, so the refusal comes from the single thing
    // they change.
    const struct
    {
        const char* name;
        AgentProvider provider;
        Setup setup;
        Case expected;
    } cases[] = {
        {"no file", AgentProvider::kimiCode, [](auto&) {}, Case::notSignedIn},
        {"empty", AgentProvider::kimiCode, [](auto& t) { place(t.kimiCredential(), ""); }, Case::notSignedIn},
        {"too large", AgentProvider::kimiCode,
         [](auto& t) { place(t.kimiCredential(), std::string(131073, ' ')); }, Case::notSignedIn},
        {"not an object", AgentProvider::kimiCode, [](auto& t) { place(t.kimiCredential(), "[1]"); },
         Case::invalidResponse},
        {"no token", AgentProvider::kimiCode, [](auto& t) { place(t.kimiCredential(), "{}"); },
         Case::notSignedIn},
        {"fifo", AgentProvider::kimiCode,
         [](auto& t) {
             std::filesystem::create_directories(std::filesystem::path(t.kimiCredential()).parent_path());
             // Opening a FIFO for reading normally blocks until a writer appears, and none does
             // here, so the reader has to turn it down without waiting. A failed assertion leaves
             // just this lambda, not the test.
             ASSERT_EQ(::mkfifo(t.kimiCredential().c_str(), 0600), 0);
         },
         Case::notSignedIn},
        {"link at the file", AgentProvider::kimiCode,
         [](auto& t) {
             place(t.directory.file("elsewhere.json"), R"({"access_token":"x"})");
             std::filesystem::create_directories(std::filesystem::path(t.kimiCredential()).parent_path());
             std::filesystem::create_symlink(t.directory.file("elsewhere.json"), t.kimiCredential());
         },
         Case::notSignedIn},
        {"link at a directory", AgentProvider::kimiCode,
         [](auto& t) {
             place(t.directory.file("real/credentials/kimi-code.json"), R"({"access_token":"x"})");
             std::filesystem::create_directory_symlink(t.directory.file("real"), t.directory.file(".kimi"));
         },
         Case::notSignedIn},
        {"signed out", AgentProvider::workBuddy,
         [](auto& t) {
             t.signInWorkBuddy();
             // The marker is empty and the credential beside it stays valid, so the marker's
             // presence alone means signed out.
             place(t.workBuddyCredential() + ".logged-out", "");
         },
         Case::notSignedIn},
        {"no account", AgentProvider::workBuddy,
         [](auto& t) {
             place(t.workBuddyCredential(), R"({"auth":{"accessToken":"a.b.c","domain":"billing.test"}})");
         },
         Case::notSignedIn},
        {"two-piece token", AgentProvider::workBuddy, [](auto& t) { t.signInWorkBuddy("a.b"); },
         Case::protectedCredential},
        {"empty middle", AgentProvider::workBuddy, [](auto& t) { t.signInWorkBuddy("a..b"); },
         Case::protectedCredential},
        {"line break", AgentProvider::workBuddy, [](auto& t) { t.signInWorkBuddy("a.b.c\\n"); },
         Case::protectedCredential},
        {"outside domain", AgentProvider::workBuddy,
         [](auto& t) {
             place(t.workBuddyCredential(),
                   R"({"auth":{"accessToken":"a.b.c","domain":"evil.test"},"account":{"uid":"u"}})");
         },
         Case::unsupported},
        {"no uid", AgentProvider::workBuddy,
         [](auto& t) {
             place(t.workBuddyCredential(),
                   R"({"auth":{"accessToken":"a.b.c","domain":"billing.test"},"account":{}})");
         },
         Case::unsupported},
        {"no service", AgentProvider::kimiCode,
         [](auto& t) {
             t.signInKimi();
             t.endpoints.kimiCodeService = QUrl();
         },
         Case::unsupported},
        {"other provider", AgentProvider::codex, [](auto&) {}, Case::unsupported},
        {"bad override", AgentProvider::kimiCode,
         [](auto& t) {
             t.signInKimi();
             // A credential is in place in the default location, yet a relative override gives
             // notSignedIn: the reader does not fall back to the home.
             t.environment.insert(u"KIMI_CODE_HOME"_s, u"relative"_s);
         },
         Case::notSignedIn},
    };
    for (const auto& item : cases) {
        AccountUsageReaderTest& fixture = *this;
        // Puts the shared fixture back to its starting state, as rows change files, environment
        // and endpoints. remove_all ignores a missing path and removes a symbolic link itself
        // without following it.
        std::filesystem::remove_all(directory.file(".kimi"));
        std::filesystem::remove_all(directory.file(".config"));
        environment.clear();
        endpoints.kimiCodeService = endpoints.workBuddyService;
        item.setup(fixture);
        EXPECT_EQ(failureOf(item.provider), item.expected) << item.name;
    }
    EXPECT_TRUE(server.requests().isEmpty()) << "a refused credential was sent";
}

TEST_F(AccountUsageReaderTest, AcceptsCredentialsAtTheirLimitsAndAHomeReachedThroughALink)
{
    // Four pieces with one empty pass, while a..b in the refusal table does not: this token has
    // three non-empty pieces and that one has two.
    signInWorkBuddy("a..b.c");
    answer(200, workBuddyAnswer);
    EXPECT_EQ(failureOf(AgentProvider::workBuddy), std::nullopt);

    // A full-size credential: the token padded with blanks inside the JSON object.
    const std::string head = R"({"access_token":"t")";
    // head is 19 bytes, so 131,052 blanks and the closing brace bring the file to exactly 131,072
    // bytes, the largest size accepted.
    place(kimiCredential(), head + std::string(131072 - head.size() - 1, ' ') + "}");
    answer(200, kimiAnswer);
    EXPECT_EQ(failureOf(AgentProvider::kimiCode), std::nullopt);
    EXPECT_TRUE(reader().isAvailable(AgentProvider::kimiCode));

    // A home whose own path runs through a link (/home → /var/home) is still the user's.
    const std::string linked = directory.file("linked-home");
    std::filesystem::create_directory_symlink(directory.path(), linked);
    // The link sits at the home itself, in contrast to the refused links below it. The reader gets
    // an empty environment, so no override applies.
    AccountUsageReader throughLink(
        QString::fromStdString(linked),
        std::make_shared<AccountUsageHTTP>(AccountUsageHTTP::Deadlines{}, std::nullopt), {}, endpoints);
    EXPECT_NO_THROW(waitForTask(throughLink.read(AgentProvider::kimiCode)));

    // The second data root is used when only it holds a credential.
    std::filesystem::remove_all(directory.file(".kimi"));
    EXPECT_FALSE(reader().isAvailable(AgentProvider::kimiCode));
    place(directory.file(".kimi-code/credentials/kimi-code.json"), R"({"access_token":"second"})");
    EXPECT_EQ(reader().credentialURL(AgentProvider::kimiCode),
              home() + u"/.kimi-code/credentials/kimi-code.json"_s);
    EXPECT_TRUE(reader().isAvailable(AgentProvider::kimiCode));
}

// Changes the credential inside the server's handler, after the request was sent and before the
// answer returns. The read must then end in accountChanged although the answer itself is valid.
TEST_F(AccountUsageReaderTest, DropsAnAnswerWhenTheAccountChangedInFlight)
{
    const std::string secondRoot = directory.file(".kimi-code/credentials/kimi-code.json");
    // In the first row the token stays the same and just a space is added, so an equal token does
    // not save the answer. In the second the read starts from .kimi-code and a credential with the
    // same content appears in .kimi, which ranks first.
    const struct
    {
        const char* name;
        AgentProvider provider;
        std::string credential;
        std::function<void(AccountUsageReaderTest&)> during;
    } cases[] = {
        {"same account rewritten", AgentProvider::kimiCode, kimiCredential(),
         [](auto& t) { place(t.kimiCredential(), R"({"access_token":"kimi-token", "other":1})"); }},
        {"earlier root appeared", AgentProvider::kimiCode, secondRoot,
         [](auto& t) { place(t.kimiCredential(), R"({"access_token":"kimi-token","other":1})"); }},
        {"signed out", AgentProvider::workBuddy, workBuddyCredential(),
         [](auto& t) { place(t.workBuddyCredential() + ".logged-out", ""); }},
    };
    for (const auto& item : cases) {
        std::filesystem::remove_all(directory.file(".kimi"));
        std::filesystem::remove_all(directory.file(".kimi-code"));
        std::filesystem::remove_all(directory.file(".config"));
        signInWorkBuddy();
        place(item.credential, R"({"access_token":"kimi-token","other":1})");
        // For the WorkBuddy row item.credential is the WorkBuddy file, which the line above has
        // just filled with Kimi content, so it is written again.
        if (item.provider == AgentProvider::workBuddy)
            signInWorkBuddy();
        const QByteArray body = item.provider == AgentProvider::kimiCode ? kimiAnswer : workBuddyAnswer;
        auto during = item.during;
        server.setHandler([this, during, body](const LoopbackHttpServer::Request&) {
            during(*this);
            return LoopbackHttpServer::response(200, {}, body);
        });
        EXPECT_EQ(failureOf(item.provider), Case::accountChanged) << item.name;
    }
}

} // namespace accountUsageReaderTest
