#include "core/shell/AppUpdateConfiguration.h"

#include <QByteArray>
#include <QMetaType>
#include <cmath>

namespace ferrolune {

namespace {

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

std::optional<bool> readBool(const QVariantMap& info, const QString& key)
{
    const auto it = info.constFind(key);
    if (it == info.constEnd() || it->typeId() != QMetaType::Bool)
        return std::nullopt;
    return it->toBool();
}

std::optional<qint64> readInteger(const QVariantMap& info, const QString& key)
{
    const auto it = info.constFind(key);
    if (it == info.constEnd() || !isNumber(*it))
        return std::nullopt;
    const double value = it->toDouble();
    if (!std::isfinite(value) || value < 0 || value > 100000 || value != std::floor(value))
        return std::nullopt;
    return static_cast<qint64>(value);
}

std::optional<QString> readString(const QVariantMap& info, const QString& key)
{
    const auto it = info.constFind(key);
    if (it == info.constEnd() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

void require(bool condition)
{
    if (!condition)
        throw AppUpdateConfiguration::Failure();
}

bool isCanonicalKey(const QString& text)
{
    const auto bytes = text.toLatin1();
    if (QString::fromLatin1(bytes) != text)
        return false;
    const auto decoded = QByteArray::fromBase64Encoding(bytes, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    return decoded.decoded.size() == 32 && decoded.decoded.toBase64() == bytes;
}

// Control characters and spaces are refused before parsing: QUrl would quietly drop or
// percent-encode some of them.
std::optional<QUrl> parseFeed(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || !url.path().startsWith(u'/'))
        return std::nullopt;
    if (!url.userName().isEmpty() || !url.password().isEmpty() || url.hasFragment() || url.hasQuery())
        return std::nullopt;
    return url;
}

} // namespace

AppUpdateConfiguration::AppUpdateConfiguration(const QVariantMap& info,
                                               const std::optional<QString>& bundleIdentifier)
{
    require(readInteger(info, versionKey) == 1);
    require(readString(info, frameworkVersionKey) == expectedFrameworkVersion);
    const auto enabledValue = readBool(info, enabledKey);
    require(enabledValue.has_value());
    const bool enabled = *enabledValue;
    const auto profile = readString(info, profileKey);
    require(profile == u"production" || profile == u"qa" || profile == u"developer");
    require(readBool(info, automaticChecksKey) == enabled);
    require(readInteger(info, intervalKey) == 86400);
    require(readBool(info, automaticUpdatesKey) == false);
    require(readBool(info, allowsAutomaticUpdatesKey) == false);
    require(readBool(info, systemProfilingKey) == false);
    require(readBool(info, sendsProfileKey) == false);
    for (const auto& key : {installerLauncherServiceKey, downloaderServiceKey, installerConnectionServiceKey,
                            installerStatusServiceKey}) {
        require(!info.contains(key) || readBool(info, key) == false);
    }

    if (!enabled) {
        require(profile != u"production");
        require(!info.contains(feedKey));
        require(!info.contains(publicKeyKey));
        require(!info.contains(transportSecurityKey));
        m_mode = Mode::disabled;
        return;
    }

    const auto key = readString(info, publicKeyKey);
    require(key && isCanonicalKey(*key));
    const auto feedText = readString(info, feedKey);
    require(feedText.has_value());
    const auto feed = parseFeed(*feedText);
    require(feed.has_value());
    const auto transport = info.value(transportSecurityKey);
    const bool hasTransportDictionary = transport.typeId() == QMetaType::QVariantMap;

    if (profile == u"production") {
        require(bundleIdentifier == productionBundleIdentifier);
        require(*feedText == officialFeed);
        require(!info.contains(dataDirectoryKey));
        require(!hasTransportDictionary);
        m_mode = Mode::production;
        m_feedURL = feed;
        return;
    }
    require(profile == u"qa");
    require(bundleIdentifier == previewBundleIdentifier);
    const auto dataDirectory = readString(info, dataDirectoryKey);
    require(dataDirectory && dataDirectory->startsWith(u'/'));
    const auto host = feed->host().toLower();
    require(host == u"localhost" || host == u"127.0.0.1" || host == u"::1" || host == u"[::1]");
    const auto scheme = feed->scheme().toLower();
    if (scheme == u"http") {
        require(hasTransportDictionary);
        const auto exceptions = transport.toMap();
        require(exceptions.size() == 1 && readBool(exceptions, localNetworkingKey) == true);
    } else {
        require(scheme == u"https" && !hasTransportDictionary);
    }
    m_mode = Mode::qa;
    m_feedURL = feed;
}

} // namespace ferrolune
