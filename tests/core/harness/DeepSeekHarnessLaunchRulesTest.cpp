/*
 * Checks the rules DeepSeekHarnessService applies to launch texts, cookies, headers and errors. A
 * pasted text goes through the constructor, which either yields an origin and a connect URL or
 * throws invalidLaunchURL. An origin also fixes the cookie name, and that name decides which
 * Set-Cookie header is accepted. Header lookup and error sanitising are tested on hand-made
 * values.
 */
#include "HarnessTestSupport.h"
#include "core/harness/DeepSeekHarnessService.h"
#include "core/json/JsonDecodeError.h"
#include "core/network/BoundedHttpError.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace deepSeekHarnessLaunchRulesTest {

using namespace ferrolune;
using namespace ferrolune::test;
using Case = DeepSeekHarnessServiceError::Case;

namespace {

// The constructor itself reads the text, so a refused text throws here. The tests look no further
// than the URLs made from it, and pass null as the second argument.
std::unique_ptr<DeepSeekHarnessService> serviceFor(const QString& text)
{
    return std::make_unique<DeepSeekHarnessService>(text, nullptr);
}

// However the text was pasted, the result has this one form: the path becomes /connect, the token
// is joined again without white space, and interactions=none is added.
const QString expectedConnect =
    QStringLiteral("http://127.0.0.1:3000/connect?token=%1&interactions=none").arg(launchToken);

} // namespace

TEST(DeepSeekHarnessLaunchRulesTest, AcceptsLaunchTextsAsPastedFromATerminal)
{
    // This head is 29 characters and the token 43, which makes the 72 subtracted below when
    // padding to 4096.
    const QString head = QStringLiteral("http://127.0.0.1:3000/?token=");
    const QString accepted[] = {
        head + launchToken,
        QStringLiteral("http://127.0.0.1:3000?token=") + launchToken,
        QStringLiteral("  dsh web: \t ") + head + launchToken + QStringLiteral("\n"),
        // A token the terminal wrapped over lines.
        head + launchToken.first(20) + QStringLiteral("\r\n  ") + launchToken.sliced(20, 10) + u'\t' +
            launchToken.sliced(30),
        // 4096 bytes as pasted, most of them white space.
        head + launchToken + QString(4096 - 72, u' '),
    };
    for (const QString& text : accepted) {
        std::unique_ptr<DeepSeekHarnessService> service;
        // An ASSERT, since service would still be null after a throw and the next lines use it.
        ASSERT_NO_THROW(service = serviceFor(text)) << text.toStdString();
        EXPECT_EQ(service->connectURL().toString(), expectedConnect);
        EXPECT_EQ(service->origin().toString(), QStringLiteral("http://127.0.0.1:3000"));
    }
    // The lowest and highest ports allowed; 0 and 65536 are among the refused texts.
    EXPECT_EQ(serviceFor(QStringLiteral("http://127.0.0.1:1?token=") + launchToken)->origin().port(), 1);
    EXPECT_EQ(serviceFor(QStringLiteral("http://127.0.0.1:65535?token=") + launchToken)->origin().port(),
              65535);
}

TEST(DeepSeekHarnessLaunchRulesTest, RefusesEveryOtherText)
{
    const QString token = launchToken;
    // The token must have 43 characters, so 42 and 44 fail, while 42 and a plus sign have the
    // right length but a character that is not allowed. White space may break the token but not
    // the URL before it. The length limit applies before trimming: 72 characters and 4025 spaces
    // make 4097, one more than the accepted 4096.
    const QString refused[] = {
        QStringLiteral("DSH WEB: http://127.0.0.1:3000/?token=") + token,
        QStringLiteral("http://127.0.0.1:3000/\n?token=") + token,
        QStringLiteral("http://localhost:3000/?token=") + token,
        QStringLiteral("http://[::1]:3000/?token=") + token,
        QStringLiteral("https://127.0.0.1:3000/?token=") + token,
        QStringLiteral("http://127.0.0.1/?token=") + token,
        QStringLiteral("http://127.0.0.1:0/?token=") + token,
        QStringLiteral("http://127.0.0.1:03000/?token=") + token,
        QStringLiteral("http://127.0.0.1:65536/?token=") + token,
        QStringLiteral("http://127.0.0.1:99999/?token=") + token,
        QStringLiteral("http://127.0.0.1:123456/?token=") + token,
        QStringLiteral("http://127.0.0.1:3000/?token=") + token.first(42),
        QStringLiteral("http://127.0.0.1:3000/?token=") + token + u'a',
        QStringLiteral("http://127.0.0.1:3000/?token=") + token.first(42) + u'+',
        QStringLiteral("http://127.0.0.1:3000/?token=") + token + QStringLiteral("&x=1"),
        QStringLiteral("http://127.0.0.1:3000/?token=") + token + QStringLiteral("#top"),
        QStringLiteral("http://127.0.0.1:3000/connect?token=") + token,
        QStringLiteral("http://127.0.0.1:3000/"),
        QString(),
        // 4097 bytes as pasted, even though trimming would shorten it.
        QStringLiteral("http://127.0.0.1:3000/?token=") + token + QString(4097 - 72, u' '),
    };
    for (const QString& text : refused)
        EXPECT_EQ(errorOf([&] { serviceFor(text); }), Case::invalidLaunchURL) << text.toStdString();
}

TEST(DeepSeekHarnessLaunchRulesTest, NamesTheCookieAfterTheOriginsHostString)
{
    // The expected names are written out in full, so a change in how they are derived fails here.
    // The port takes part: 8080 and 80 on the same address give different names.
    EXPECT_EQ(DeepSeekHarnessService::cookieName(QUrl(QStringLiteral("http://127.0.0.1:8080"))),
              QStringLiteral("dsh-auth-tnj6d93kQvawui-joPSvI431eQZmv7JBRAXy78AcksY"));
    // Port 80 is left out of the host string.
    EXPECT_EQ(DeepSeekHarnessService::cookieName(QUrl(QStringLiteral("http://127.0.0.1:80"))),
              QStringLiteral("dsh-auth-EsoXtJryKJQ28wPgFmAwoh5SXSZuIJJnQzgBqP1AcaA"));
}

TEST(DeepSeekHarnessLaunchRulesTest, AcceptsOnlyTheAuthenticationCookieItExpects)
{
    const QUrl origin(QStringLiteral("http://127.0.0.1:8080"));
    const QString pair = QStringLiteral("dsh-auth-tnj6d93kQvawui-joPSvI431eQZmv7JBRAXy78AcksY=v2.abc_-1.XYZ");
    // Cookies are not kept apart by port, so a service on 8081 shares the address and the name has
    // to tell its cookie from the one expected for 8080.
    const QString otherName =
        DeepSeekHarnessService::cookieName(QUrl(QStringLiteral("http://127.0.0.1:8081")));
    struct Row
    {
        QString header;
        bool accepted;
    };
    // Path=/, HttpOnly and SameSite=Strict must all be there, in either letter case; Max-Age may
    // be added, and an empty part between two semicolons is ignored. Secure, Domain and the
    // unknown x are refused. The value needs three parts joined by dots, starting with a
    // lower-case v2, so v2.abc and V2.abc.def both fail.
    const Row rows[] = {
        {pair + QStringLiteral("; Path=/; HttpOnly; SameSite=Strict"), true},
        {QStringLiteral(" ") + pair + QStringLiteral(" ;path=/;httponly;samesite=strict;Max-Age=600"), true},
        {pair + QStringLiteral("; Path=/;; HttpOnly; SameSite=Strict"), true},
        {pair + QStringLiteral("; Path=/; HttpOnly; SameSite=Lax"), false},
        {pair + QStringLiteral("; Path=/; SameSite=Strict"), false},
        {pair + QStringLiteral("; Path=/a; HttpOnly; SameSite=Strict"), false},
        {pair + QStringLiteral("; Path=/; HttpOnly; SameSite=Strict; Secure"), false},
        {pair + QStringLiteral("; Path=/; HttpOnly; SameSite=Strict; Domain=127.0.0.1"), false},
        {pair + QStringLiteral("; Path=/; HttpOnly; SameSite=Strict; x=dsh-auth-1"), false},
        {otherName + QStringLiteral("=v2.abc.def; Path=/; HttpOnly; SameSite=Strict"), false},
        {pair.first(pair.indexOf(u'=')) + QStringLiteral("=v2.abc; Path=/; HttpOnly; SameSite=Strict"),
         false},
        {pair.first(pair.indexOf(u'=')) + QStringLiteral("=V2.abc.def; Path=/; HttpOnly; SameSite=Strict"),
         false},
        {pair + QStringLiteral("=; Path=/; HttpOnly; SameSite=Strict"), false},
        {pair.first(pair.indexOf(u'=')) + QStringLiteral("; Path=/; HttpOnly; SameSite=Strict"), false},
        // Two Set-Cookie headers, as the network layer joins them.
        {pair + QStringLiteral("; Path=/; HttpOnly; SameSite=Strict\n") + pair +
             QStringLiteral("; Path=/; HttpOnly; SameSite=Strict"),
         false},
        {pair + QStringLiteral("; Path=/; HttpOnly; SameSite=Strict; Max-Age=") + QString(4096, u'1'), false},
    };
    for (const Row& row : rows) {
        const QString& header = row.header;
        const bool accepted = row.accepted;
        // An accepted header comes back as the bare name=value pair, without outer spaces or
        // attributes. A refused one must throw rather than return an empty string.
        if (accepted)
            EXPECT_EQ(DeepSeekHarnessService::cookie(header, origin), pair) << header.toStdString();
        else
            EXPECT_EQ(errorOf([&] { DeepSeekHarnessService::cookie(header, origin); }), Case::invalidResponse)
                << header.toStdString();
    }
}

TEST(DeepSeekHarnessLaunchRulesTest, FindsAHeaderOnlyWhenExactlyOneMatches)
{
    DeepSeekHarnessServiceResponse response;
    response.headers = {{QStringLiteral("location"), QStringLiteral("./api/remote.mux")},
                        {QStringLiteral("Set-Cookie"), QStringLiteral("a=1")},
                        {QStringLiteral("set-cookie"), QStringLiteral("b=2")}};
    EXPECT_EQ(response.header(u"Location"), QStringLiteral("./api/remote.mux"));
    // Names match in any letter case, so the two cookie headers count as duplicates and give
    // nullopt. An absent header gives the same, so a caller cannot tell the two apart.
    EXPECT_EQ(response.header(u"Set-Cookie"), std::nullopt);
    EXPECT_EQ(response.header(u"Content-Type"), std::nullopt);
}

TEST(DeepSeekHarnessLaunchRulesTest, SanitisesEveryErrorIntoTheServicesOwn)
{
    struct Row
    {
        std::exception_ptr error;
        bool cancelledMeanwhile;
        Outcome expected;
    };
    // A cancel that happened meanwhile wins over the error itself: authenticationRequired stays as
    // it is with false, but becomes a cancellation with true. Errors from elsewhere are mapped,
    // malformed JSON to invalidResponse and a plain runtime_error to connectionFailed.
    const Row rows[] = {
        {std::make_exception_ptr(Cancelled()), false, {std::nullopt, true}},
        {std::make_exception_ptr(BoundedHttpError(BoundedHttpError::Case::cancelled)),
         false,
         {std::nullopt, true}},
        {std::make_exception_ptr(BoundedHttpError(BoundedHttpError::Case::transportFailed)),
         false,
         {Case::connectionFailed}},
        {std::make_exception_ptr(BoundedHttpError(BoundedHttpError::Case::transportFailed)),
         true,
         {std::nullopt, true}},
        {std::make_exception_ptr(DeepSeekHarnessServiceError(Case::authenticationRequired)),
         false,
         {Case::authenticationRequired}},
        {std::make_exception_ptr(DeepSeekHarnessServiceError(Case::authenticationRequired)),
         true,
         {std::nullopt, true}},
        {std::make_exception_ptr(JsonDecodeError(JsonDecodeError::Kind::malformed)),
         false,
         {Case::invalidResponse}},
        {std::make_exception_ptr(std::runtime_error("socket")), false, {Case::connectionFailed}},
    };
    for (const Row& row : rows) {
        const std::exception_ptr& error = row.error;
        const bool cancelledMeanwhile = row.cancelledMeanwhile;
        const Outcome& expected = row.expected;
        // sanitized returns the new exception instead of throwing it, so it is rethrown for
        // outcomeOf to sort into error or cancelled.
        const Outcome outcome = outcomeOf(
            [&] { std::rethrow_exception(DeepSeekHarnessService::sanitized(error, cancelledMeanwhile)); });
        EXPECT_EQ(outcome.error, expected.error);
        EXPECT_EQ(outcome.cancelled, expected.cancelled);
    }
}

} // namespace deepSeekHarnessLaunchRulesTest
