/*
 * Feeds the settings pages from the workbench store and passes their requests back to it. Getters
 * read the store's settings state on each call, or a default state when there is no store, so
 * those values are not cached here. A language switch, a new store and a preference write all end
 * in the one changed() signal, on which QML reads the properties again.
 */
#include "app/settings/SettingsStoreModel.h"

#include "app/design/LuneAppSettings.h"
#include "app/workbench/WorkbenchStoreFollower.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"
#include "platform/BuildInfo.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

// state() returns this by reference when there is no store, so it has to outlive the call.
const SettingsIntents::State noState;

// An absent value, a value that is not a QString and an empty string all give the dash; with both
// version values missing, versionLine() reads "— (—)".
QString orDash(const std::optional<QVariant>& value)
{
    if (!value || value->typeId() != QMetaType::QString || value->toString().isEmpty())
        return u"—"_s;
    return value->toString();
}

} // namespace

SettingsStoreModel::SettingsStoreModel(QObject* parent) : QObject(parent)
{
    connect(&LuneLocalization::shared(), &LuneLocalization::languageDidChange, this,
            &SettingsStoreModel::changed);
}

void SettingsStoreModel::setStore(WorkbenchStore* store)
{
    if (!followStore(this, m_store, store, parts<&pageState<SettingsIntents>>, &SettingsStoreModel::changed))
        return;
    // storeChanged() covers only the store property; changed() must follow because the values read
    // through state() now come from another store.
    Q_EMIT storeChanged();
    Q_EMIT changed();
}

const SettingsIntents::State& SettingsStoreModel::state() const
{
    return m_store ? m_store->state().page<SettingsIntents>() : noState;
}

QString SettingsStoreModel::versionLine()
{
    return orDash(BuildInfo::value(u"CFBundleShortVersionString"_s)) + u" ("_s +
           orDash(BuildInfo::value(u"CFBundleVersion"_s)) + u')';
}

QList<SettingsDiagnosticRow> SettingsStoreModel::diagnostics() const
{
    QList<SettingsDiagnosticRow> rows;
    for (const LocalAgentConnection& connection : state().diagnostics) {
        // The installed and error texts are put into the interface language here, so they are out
        // of date after a language switch until changed() makes QML read the rows again.
        rows.append({
            .provider = connection.provider.id(),
            .name = connection.provider.name(),
            .status = connection.statusLabel(),
            .installed = LuneL(connection.isInstalled ? u"已发现本机安装"_s : u"未发现本机安装"_s),
            .error = connection.error ? LuneLocalization::shared().display(*connection.error) : QString(),
            .supported = connection.isSupported,
        });
    }
    return rows;
}

QString SettingsStoreModel::checkedText() const
{
    const auto checkedAt = state().checkedAt;
    return checkedAt ? LuneL(u"检查于 "_s) + LuneAppSettings::shared().clockText(*checkedAt) : QString();
}

void SettingsStoreModel::runDiagnostics()
{
    if (m_store)
        m_store->settings().runDiagnostics();
}

void SettingsStoreModel::openDataDirectory()
{
    if (m_store && !dataDirectory().isEmpty())
        m_openRefusal.follow(m_store->settings().openUrl(QUrl::fromLocalFile(dataDirectory())), this, {},
                             [this] { Q_EMIT changed(); });
}

// Copies the stored preferences, changes the copy and hands the whole set back, so the other
// fields keep their stored values. The change is a plain function pointer, so the lambdas passed
// in cannot capture; the new value travels through the int, a bool as 0 or 1.
void SettingsStoreModel::persist(void (*change)(UserPreferences&, int), int value)
{
    if (!m_store)
        return;
    UserPreferences preferences = state().preferences;
    change(preferences, value);
    m_store->settings().persistPreferences(preferences);
    // The store publishes nothing after a refusal; the controls re-read the stored values.
    Q_EMIT changed();
}

void SettingsStoreModel::setRemindersEnabled(bool enabled)
{
    persist([](UserPreferences& preferences, int value) { preferences.remindersEnabled = value != 0; },
            enabled);
}

void SettingsStoreModel::setQuietHoursEnabled(bool enabled)
{
    persist([](UserPreferences& preferences, int value) { preferences.quietHoursEnabled = value != 0; },
            enabled);
}

void SettingsStoreModel::setQuietStartHour(int hour)
{
    persist([](UserPreferences& preferences, int value) { preferences.quietStartHour = value; }, hour);
}

void SettingsStoreModel::setQuietEndHour(int hour)
{
    persist([](UserPreferences& preferences, int value) { preferences.quietEndHour = value; }, hour);
}

} // namespace ferrolune
