/*
 * Feeds AppUpdateConfiguration a table of key maps and bundle identifiers and checks that it
 * yields the expected mode or throws its Failure. Three base maps, for disabled, production and
 * qa, are changed by small wrappers that return a function, and the table pairs such a function
 * with a bundle and an outcome. The maps are built when a test body runs, so an edit made for one
 * case does not reach another.
 */
#include "core/shell/AppUpdateConfiguration.h"

#include <functional>
#include <gtest/gtest.h>

namespace ferrolune::appUpdateConfigurationTest {
namespace {

using namespace Qt::StringLiterals;
using Config = AppUpdateConfiguration;

// 32 bytes come to 44 characters in Base64. The 33 bytes of the key33 case come to 44 as well, so
// the length of the text cannot tell the two apart.
const QString validKey = QString::fromLatin1(QByteArray(32, '\x07').toBase64());

// The keys that the three base maps start from. Automatic checks follow `enabled`, because a
// disabled map that turns them on is refused (automaticChecksDiffer). Number types matter: the
// table accepts 86400.0 for the interval but refuses 1.5, "1" and true for the version.
QVariantMap common(bool enabled, const QString& profile)
{
    return {
        {Config::versionKey, 1},
        {Config::frameworkVersionKey, u"2.10.0"_s},
        {Config::enabledKey, enabled},
        {Config::profileKey, profile},
        {Config::automaticChecksKey, enabled},
        {Config::intervalKey, 86400},
        {Config::automaticUpdatesKey, false},
        {Config::allowsAutomaticUpdatesKey, false},
        {Config::systemProfilingKey, false},
        {Config::sendsProfileKey, false},
    };
}

// Has no feed, public key or transport entry: adding one of them gets a disabled map refused, even
// a transport entry of false. A data directory is let through.
QVariantMap disabledInfo()
{
    return common(false, u"developer"_s);
}

// Goes with the production bundle identifier; the table refuses it with none and with the preview
// one. The feed is compared strictly, so a trailing slash, capitals in the host or a query is
// refused.
QVariantMap productionInfo()
{
    auto info = common(true, u"production"_s);
    info.insert(Config::publicKeyKey, validKey);
    info.insert(Config::feedKey, Config::officialFeed);
    return info;
}

// The default feed has its host in capitals and a port, so the accepted qa case covers both. Plain
// http needs the local networking entry, and the data directory has to be absolute.
QVariantMap qaInfo(const QString& feed = u"http://LOCALHOST:8080/appcast.xml"_s)
{
    auto info = common(true, u"qa"_s);
    info.insert(Config::publicKeyKey, validKey);
    info.insert(Config::feedKey, feed);
    info.insert(Config::dataDirectoryKey, u"/tmp/ferrolune-qa"_s);
    info.insert(Config::transportSecurityKey, QVariantMap{{Config::localNetworkingKey, true}});
    return info;
}

struct Case
{
    const char* name;
    std::function<QVariantMap()> info;
    // None is passed on as it is: disabled maps are accepted that way, the production map is not.
    std::optional<QString> bundle;
    std::optional<Config::Mode> expected; // none: refused
};

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages instead
// of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

const std::optional<QString> production = Config::productionBundleIdentifier;
const std::optional<QString> preview = Config::previewBundleIdentifier;

// Takes a pointer to the base function rather than a map, so the base is built anew at each call.
// The closure is not mutable, which means `edit` must be callable as const.
template <typename F> std::function<QVariantMap()> edited(QVariantMap (*base)(), F edit)
{
    return [base, edit] {
        auto info = base();
        edit(info);
        return info;
    };
}

// Inserting replaces a value already there, so this serves both to add a key the base lacks and to
// change one it has.
std::function<QVariantMap()> with(QVariantMap (*base)(), const QString& key, const QVariant& value)
{
    return edited(base, [key, value](QVariantMap& info) { info.insert(key, value); });
}

std::function<QVariantMap()> without(QVariantMap (*base)(), const QString& key)
{
    return edited(base, [key](QVariantMap& info) { info.remove(key); });
}

// A default argument is not part of a function's type, so qaInfo itself does not fit the
// parameterless pointer that `with` and `without` take.
QVariantMap qaDefault()
{
    return qaInfo();
}

// With https the transport entry has to be absent: qaHttpsWithTransport puts back an empty map and
// is refused.
QVariantMap qaHttpsLoopback()
{
    auto info = qaInfo(u"https://127.0.0.1/appcast.xml"_s);
    info.remove(Config::transportSecurityKey);
    return info;
}

class AppUpdateConfigurationTest : public testing::TestWithParam<Case>
{};

TEST_P(AppUpdateConfigurationTest, AcceptsOnlyTheThreeShapes)
{
    const auto& c = GetParam();
    if (c.expected) {
        const Config config(c.info(), c.bundle);
        EXPECT_EQ(config.mode(), *c.expected);
        // A feed URL is there exactly when updates are on: for qa and production, not for
        // disabled.
        EXPECT_EQ(config.feedURL().has_value(), *c.expected != Config::Mode::disabled);
    } else {
        EXPECT_THROW(Config(c.info(), c.bundle), Config::Failure);
    }
}

using Mode = Config::Mode;
const auto refused = std::optional<Mode>();

// Rows made with `with` and `without` differ by one key from a base that the table also lists as
// accepted, so a refusal points at that key; disabledProduction changes the bundle as well. The
// last argument makes the row's name the test's name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Shapes, AppUpdateConfigurationTest,
    testing::Values(
        Case{"empty", [] { return QVariantMap(); }, production, refused},
        Case{"disabledDeveloper", disabledInfo, std::nullopt, Mode::disabled},
        Case{"disabledProduction", with(disabledInfo, Config::profileKey, u"production"_s), production,
             refused},
        Case{"disabledQa", with(disabledInfo, Config::profileKey, u"qa"_s), std::nullopt, Mode::disabled},
        Case{"profileCase", with(disabledInfo, Config::profileKey, u"Developer"_s), std::nullopt, refused},
        Case{"versionString", with(disabledInfo, Config::versionKey, u"1"_s), std::nullopt, refused},
        Case{"versionFraction", with(disabledInfo, Config::versionKey, 1.5), std::nullopt, refused},
        Case{"versionBoolean", with(disabledInfo, Config::versionKey, true), std::nullopt, refused},
        Case{"frameworkVersion", with(disabledInfo, Config::frameworkVersionKey, u"2.10"_s), std::nullopt,
             refused},
        Case{"enabledInteger", with(disabledInfo, Config::enabledKey, 0), std::nullopt, refused},
        Case{"intervalWholeDouble", with(disabledInfo, Config::intervalKey, 86400.0), std::nullopt,
             Mode::disabled},
        Case{"intervalHour", with(disabledInfo, Config::intervalKey, 3600), std::nullopt, refused},
        Case{"automaticChecksDiffer", with(disabledInfo, Config::automaticChecksKey, true), std::nullopt,
             refused},
        Case{"automaticUpdatesOn", with(disabledInfo, Config::automaticUpdatesKey, true), std::nullopt,
             refused},
        Case{"profilingMissing", without(disabledInfo, Config::systemProfilingKey), std::nullopt, refused},
        Case{"serviceFalse", with(disabledInfo, Config::downloaderServiceKey, false), std::nullopt,
             Mode::disabled},
        Case{"serviceTrue", with(disabledInfo, Config::downloaderServiceKey, true), std::nullopt, refused},
        Case{"serviceInteger", with(disabledInfo, Config::installerStatusServiceKey, 0), std::nullopt,
             refused},
        Case{"disabledWithFeed", with(disabledInfo, Config::feedKey, Config::officialFeed), std::nullopt,
             refused},
        Case{"disabledWithKey", with(disabledInfo, Config::publicKeyKey, validKey), std::nullopt, refused},
        Case{"disabledWithTransport", with(disabledInfo, Config::transportSecurityKey, false), std::nullopt,
             refused},
        Case{"disabledDataDirectory", with(disabledInfo, Config::dataDirectoryKey, u"x"_s), std::nullopt,
             Mode::disabled},
        Case{"production", productionInfo, production, Mode::production},
        Case{"productionNoBundle", productionInfo, std::nullopt, refused},
        Case{"productionPreviewBundle", productionInfo, preview, refused},
        Case{"keyNewline", with(productionInfo, Config::publicKeyKey, validKey + u'\n'), production, refused},
        Case{"key33",
             with(productionInfo, Config::publicKeyKey, QString::fromLatin1(QByteArray(33, 'a').toBase64())),
             production, refused},
        Case{"keyNotBase64", with(productionInfo, Config::publicKeyKey, u"!!!"_s), production, refused},
        Case{"feedSlash", with(productionInfo, Config::feedKey, Config::officialFeed + u'/'), production,
             refused},
        Case{"feedHostCase",
             with(productionInfo, Config::feedKey,
                  QString(Config::officialFeed).replace(u"updates.f"_s, u"UPDATES.f"_s)),
             production, refused},
        Case{"feedQuery", with(productionInfo, Config::feedKey, Config::officialFeed + u"?a=1"_s), production,
             refused},
        Case{"productionDataDirectory", with(productionInfo, Config::dataDirectoryKey, u"/tmp"_s), production,
             refused},
        Case{"productionTransport", with(productionInfo, Config::transportSecurityKey, QVariantMap()),
             production, refused},
        Case{"qaLocalhostCapitalsHttpPort", qaDefault, preview, Mode::qa},
        Case{"qaProductionBundle", qaDefault, production, refused},
        Case{"qaSecondTransportEntry",
             with(qaDefault, Config::transportSecurityKey,
                  QVariantMap{{Config::localNetworkingKey, true}, {u"NSAllowsArbitraryLoads"_s, true}}),
             preview, refused},
        Case{"qaHttpNoTransport", without(qaDefault, Config::transportSecurityKey), preview, refused},
        Case{"qaHttpsLoopback", qaHttpsLoopback, preview, Mode::qa},
        Case{"qaHttpsWithTransport", with(qaHttpsLoopback, Config::transportSecurityKey, QVariantMap()),
             preview, refused},
        Case{"qaRemoteHost", with(qaDefault, Config::feedKey, u"http://example.com/a.xml"_s), preview,
             refused},
        Case{"qaIpv6", with(qaDefault, Config::feedKey, u"http://[::1]:80/a.xml"_s), preview, Mode::qa},
        Case{"qaFtp", with(qaDefault, Config::feedKey, u"ftp://localhost/a.xml"_s), preview, refused},
        Case{"qaUser", with(qaDefault, Config::feedKey, u"http://me@localhost/a.xml"_s), preview, refused},
        Case{"qaPassword", with(qaDefault, Config::feedKey, u"http://me:pw@localhost/a.xml"_s), preview,
             refused},
        Case{"qaFragment", with(qaDefault, Config::feedKey, u"http://localhost/a.xml#x"_s), preview, refused},
        Case{"qaQuery", with(qaDefault, Config::feedKey, u"http://localhost/a.xml?x"_s), preview, refused},
        Case{"qaSpace", with(qaDefault, Config::feedKey, u"http://localhost/a b.xml"_s), preview, refused},
        Case{"qaDelete", with(qaDefault, Config::feedKey, u"http://localhost/a\u007F.xml"_s), preview,
             refused},
        Case{"qaNoPath", with(qaDefault, Config::feedKey, u"http://localhost"_s), preview, refused},
        Case{"qaNoDataDirectory", without(qaDefault, Config::dataDirectoryKey), preview, refused},
        Case{"qaRelativeDataDirectory", with(qaDefault, Config::dataDirectoryKey, u"data"_s), preview,
             refused},
        Case{"developerEnabled", with(qaDefault, Config::profileKey, u"developer"_s), preview, refused}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

} // namespace
} // namespace ferrolune::appUpdateConfigurationTest
