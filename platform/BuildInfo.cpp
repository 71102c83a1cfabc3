/*
 * Looks up settings by key, letting an environment variable of exactly the same name win over the
 * value compiled in. The named getters go through the same lookup, so overrides reach them as
 * well. The compiled-in table is built once for lookups, while the environment is read anew on
 * each call.
 */
#include "platform/BuildInfo.h"

#include "platform/BuildInfoValues.h"

#include <QHash>
#include <QtGlobal>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

QHash<QString, QVariant> builtInValues()
{
    QHash<QString, QVariant> values{
        {u"CFBundleIdentifier"_s, u"app.ferrolune.Ferrolune"_s},
        {u"CFBundleShortVersionString"_s, QString::fromLatin1(FERROLUNE_VERSION_STRING)},
        {u"CFBundleVersion"_s, QString::fromLatin1(FERROLUNE_BUILD_NUMBER)},
        {u"FerroluneBuildProfile"_s, QString::fromLatin1(FERROLUNE_BUILD_PROFILE)},
        // Linux builds do not update themselves.
        {u"FerroluneUpdateConfigurationVersion"_s, 1},
        {u"FerroluneUpdatesEnabled"_s, false},
        {u"FerroluneUpdateFrameworkVersion"_s, u"2.10.0"_s},
        {u"FerroluneUpdateAutomaticChecks"_s, false},
        {u"FerroluneUpdateCheckInterval"_s, 86400},
        {u"FerroluneUpdateAutomaticallyUpdates"_s, false},
        {u"FerroluneUpdateAllowsAutomaticUpdates"_s, false},
        {u"FerroluneUpdateSystemProfiling"_s, false},
        {u"FerroluneUpdateSendsSystemProfile"_s, false},
    };
    const auto dataDirectory = QString::fromUtf8(FERROLUNE_DATA_DIRECTORY);
    // Inserted only when the build names a directory, so a missing key means there is none.
    if (!dataDirectory.isEmpty())
        values.insert(u"FerroluneDataDirectory"_s, dataDirectory);
    return values;
}

} // namespace

std::optional<QVariant> BuildInfo::value(const QString& key)
{
    // A variable that is set but empty still overrides. The result is text whatever type the table
    // holds: 60 for FerroluneUpdateCheckInterval arrives as the string "60".
    if (qEnvironmentVariableIsSet(key.toUtf8().constData()))
        return QVariant(qEnvironmentVariable(key.toUtf8().constData()));
    static const auto values = builtInValues();
    const auto it = values.constFind(key);
    if (it == values.constEnd())
        return std::nullopt;
    return *it;
}

QVariantMap BuildInfo::values()
{
    QVariantMap result;
    // The dereference never meets an empty optional, because value() falls back on the same table
    // these keys come from.
    for (const auto& key : builtInValues().keys())
        result.insert(key, *value(key));
    return result;
}

std::optional<QString> BuildInfo::bundleIdentifier()
{
    const auto found = value(u"CFBundleIdentifier"_s);
    if (!found || found->typeId() != QMetaType::QString)
        return std::nullopt;
    return found->toString();
}

QString BuildInfo::version()
{
    // An unknown key would give an empty string here rather than an error.
    return value(u"CFBundleShortVersionString"_s).value_or(QVariant()).toString();
}

QString BuildInfo::buildProfile()
{
    return value(u"FerroluneBuildProfile"_s).value_or(QVariant()).toString();
}

std::optional<QString> BuildInfo::dataDirectoryOverride()
{
    const auto found = value(u"FerroluneDataDirectory"_s);
    // An empty variable hides the build's directory in value() and then counts as no override
    // here.
    if (!found || found->typeId() != QMetaType::QString || found->toString().isEmpty())
        return std::nullopt;
    return found->toString();
}

} // namespace ferrolune
