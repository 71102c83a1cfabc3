/*
 * Keeps the user's settings in memory, loads them once from a file, and saves an edit only while
 * the file still holds the bytes last seen there. configure has to come first, since edits do
 * nothing while the path is empty. Edits go through update, which changes a copy, checks and
 * writes it, and only then adopts it, so a failed save leaves the value in memory alone. After a
 * failed load or an outside change m_writable turns false, and nothing here turns it on again.
 */
#include "app/design/LuneAppSettings.h"

#include "app/design/LuneDateTexts.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"
#include "core/storage/ArchiveWriteError.h"
#include "core/storage/DurableArchiveWriter.h"
#include "platform/DataDirectory.h"

#include <QFile>
#include <QQmlEngine>
#include <sys/stat.h>
#include <system_error>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

QString unreadableText()
{
    return LuneL(u"设置档案暂不可读，原文件已保留，功能读取已暂停。"_s);
}

QString changedOutsideText()
{
    return LuneL(u"设置档案被外部修改，已保留原文件；重新打开应用后再试。"_s);
}

QString notSavedText()
{
    return LuneL(u"设置未保存，请检查本机存储后重试。"_s);
}

QString outOfRangeText()
{
    return LuneL(u"设置值超出允许范围，未保存。"_s);
}

// A link, FIFO or other non-regular file in our place, or a file that changed while it was
// read, is someone else's doing; only a failing disk is ours to retry.
bool isOutsideChange(const ArchiveWriteError& error)
{
    return error.reason() != ArchiveWriteError::Case::unavailable;
}

} // namespace

LuneAppSettings::LuneAppSettings(QObject* parent) : LuneAppSettingsInterface(parent) {}

LuneAppSettings::~LuneAppSettings() = default;

LuneAppSettings& LuneAppSettings::shared()
{
    static auto* settings = new LuneAppSettings(nullptr);
    return *settings;
}

LuneAppSettings* LuneAppSettings::create(QQmlEngine*, QJSEngine*)
{
    auto* settings = &shared();
    // Keeps the QML engine from taking ownership of the shared object and deleting it.
    QQmlEngine::setObjectOwnership(settings, QQmlEngine::CppOwnership);
    return settings;
}

void LuneAppSettings::configure(const QString& dataDirectory)
{
    // The first directory counts: once a path is set, later calls return here, even if that load
    // failed.
    if (!m_path.isEmpty())
        return;
    // Links above the file (a linked home or data directory) are resolved once here; only
    // a link at the file itself is refused when reading.
    m_path = DataDirectory::resolveExistingPrefix(dataDirectory) + u'/' + QLatin1StringView(fileName);
    try {
        auto bytes = DurableArchiveWriter::read(m_path, sizeLimit - 1);
        // A missing file is not an error. The initial value stays and m_savedBytes remains unset,
        // so update can still notice a file that has appeared in the meantime.
        if (!bytes)
            return;
        auto loaded = LuneUIConfiguration::decode(*bytes);
        if (!loaded || !loaded->passesLoadChecks())
            return pause();
        m_value = std::move(*loaded);
        // The bytes as read, not a new encoding of the value, because update compares them with
        // the file and formatting alone could make those two differ.
        m_savedBytes = std::move(bytes);
        Q_EMIT changed();
    } catch (const ArchiveWriteError&) {
        pause();
    }
}

// For a file that cannot be used at load. Clearing the enabled set makes featureEnabled answer
// false for every feature, while the other fields keep their values. The file is not touched.
void LuneAppSettings::pause()
{
    m_writable = false;
    Q_EMIT writableChanged();
    m_value.enabled.clear();
    Q_EMIT changed();
    setErrorText(unreadableText());
}

// For a file that changed while the app runs. Unlike pause it keeps m_value, so the features go on
// with the settings last adopted.
void LuneAppSettings::lock()
{
    m_writable = false;
    Q_EMIT writableChanged();
    setErrorText(changedOutsideText());
}

void LuneAppSettings::update(const Mutation& mutation)
{
    if (!m_writable || m_path.isEmpty())
        return;
    auto next = m_value;
    mutation(next);
    if (!next.keepsAnEntryPoint())
        return setErrorText(LuneL(u"请保留顶部面板或托盘图标中的一个入口。"_s));
    // What is saved must load again, or the next start would pause every feature.
    if (!next.passesLoadChecks())
        return setErrorText(outOfRangeText());

    const auto encoded = next.encoded();
    try {
        // This read finds a change made since the last load or save. The same bytes also go to
        // write as its expectation, because the file could change again between the two calls.
        const auto onDisk = DurableArchiveWriter::read(m_path, sizeLimit - 1);
        if (onDisk != m_savedBytes)
            return lock();
        DurableArchiveWriter::write(encoded, m_path, DurableArchiveWriter::Expectation::bytes(m_savedBytes));
    } catch (const ArchiveWriteError& error) {
        // An outside change ends saving for this run. Other failures only set an error and leave
        // m_writable on, so the next edit tries again.
        if (isOutsideChange(error))
            return lock();
        return setErrorText(notSavedText());
    } catch (const std::system_error&) {
        return setErrorText(notSavedText());
    }
    // The writer creates files 0600 already; this only repeats it, so a failure is harmless.
    ::chmod(QFile::encodeName(m_path).constData(), 0600);

    // Has to follow every successful write: with the old bytes here, the next update would take
    // our own file for a foreign one and lock.
    m_savedBytes = encoded;
    // Compared before next is moved from. An edit that changes nothing is still written and still
    // ends in settingsDidChange; only changed is held back.
    const bool valueDiffers = next != m_value;
    m_value = std::move(next);
    if (valueDiffers)
        Q_EMIT changed();
    setErrorText(std::nullopt);
    // Leaves the page of a feature that this edit has just turned off.
    if (m_featureRoute && !m_value.enabled.contains(*m_featureRoute))
        setFeatureRoute(std::nullopt);
    Q_EMIT settingsDidChange();
}

void LuneAppSettings::update(const LuneUIConfiguration& configuration, bool shortcutRegistrationFailed)
{
    update([&configuration, shortcutRegistrationFailed](LuneUIConfiguration& next) {
        auto replacement = configuration;
        // next starts as a copy of the current value, so the three shortcut fields fall back to
        // the current shortcut while the rest of the new configuration is still saved.
        if (shortcutRegistrationFailed) {
            replacement.shortcutKey = next.shortcutKey;
            replacement.shortcutModifiers = next.shortcutModifiers;
            replacement.shortcutLabel = next.shortcutLabel;
        }
        next = std::move(replacement);
    });
}

QVariantMap LuneAppSettings::valueMap() const
{
    return m_value.toVariantMap();
}

void LuneAppSettings::setField(const QString& key, const QVariant& fieldValue)
{
    // update tests this as well, but without the test here a bad value could replace the message
    // about a locked file with the one about ranges.
    if (!m_writable || m_path.isEmpty())
        return;
    auto next = m_value.withField(key, fieldValue);
    if (!next)
        return setErrorText(outOfRangeText());
    // update runs the mutation at most once and before it returns, so it may move out of the
    // captured local.
    update([&next](LuneUIConfiguration& configuration) { configuration = std::move(*next); });
}

bool LuneAppSettings::featureEnabled(const QString& feature) const
{
    const auto known = enumFromRawValue<LuneFeature>(feature.toStdString());
    return known && m_value.enabled.contains(*known);
}

void LuneAppSettings::setFeatureEnabled(const QString& feature, bool enabled)
{
    const auto known = enumFromRawValue<LuneFeature>(feature.toStdString());
    if (!known)
        return;
    update([known, enabled](LuneUIConfiguration& configuration) {
        if (enabled)
            configuration.enabled.insert(*known);
        else
            configuration.enabled.erase(*known);
    });
}

// A parked relaunch takes precedence over a pending quit and cancels it, so only one of the two
// happens.
void LuneAppSettings::settingsSheetDismissed()
{
    setSettingsSheetIsPresented(false);
    if (m_relaunchAfterSettingsDismiss) {
        // The member is emptied before the call, so relaunch can park a new action without
        // destroying the function that is running.
        auto relaunch = std::exchange(m_relaunchAfterSettingsDismiss, nullptr);
        setQuitAfterSettingsDismiss(false);
        relaunch();
        return;
    }
    if (m_quitAfterSettingsDismiss) {
        setQuitAfterSettingsDismiss(false);
        Q_EMIT terminationRequested();
    }
}

void LuneAppSettings::parkRelaunchAfterSettingsDismiss(std::function<void()> relaunch)
{
    // A later call replaces the parked action, and an empty function withdraws it.
    m_relaunchAfterSettingsDismiss = std::move(relaunch);
}

QString LuneAppSettings::dateTimeText(Instant date) const
{
    return LuneDateTexts::dateTime(date, m_value.clock, LuneLocalization::shared().resolvedLanguage());
}

QString LuneAppSettings::clockText(Instant date) const
{
    return LuneDateTexts::clock(date, m_value.clock, LuneLocalization::shared().resolvedLanguage());
}

void LuneAppSettings::setError(const QString& error)
{
    // The caller passes a plain string, so an empty one stands for no error.
    setErrorText(error.isEmpty() ? std::nullopt : std::optional(error));
}

void LuneAppSettings::setErrorText(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

void LuneAppSettings::setFeatureRoute(std::optional<LuneFeature> feature)
{
    if (m_featureRoute == feature)
        return;
    m_featureRoute = feature;
    Q_EMIT featureRouteChanged();
}

QString LuneAppSettings::featureRouteName() const
{
    return m_featureRoute ? QString::fromLatin1(rawValue(*m_featureRoute)) : QString();
}

void LuneAppSettings::setFeatureRouteName(const QString& name)
{
    // A name that matches no feature clears the route.
    setFeatureRoute(enumFromRawValue<LuneFeature>(name.toStdString()));
}

void LuneAppSettings::setSettingsDestination(LuneSettingsPage page)
{
    if (m_settingsDestination == page)
        return;
    m_settingsDestination = page;
    Q_EMIT settingsDestinationChanged();
}

QString LuneAppSettings::settingsDestinationName() const
{
    return QString::fromLatin1(rawValue(m_settingsDestination));
}

void LuneAppSettings::setSettingsDestinationName(const QString& name)
{
    // Unlike the feature route, the destination cannot be unset, so an unknown name leaves the
    // current page.
    if (const auto page = enumFromRawValue<LuneSettingsPage>(name.toStdString()))
        setSettingsDestination(*page);
}

void LuneAppSettings::setShortcutError(const QString& error)
{
    if (m_shortcutError == error)
        return;
    m_shortcutError = error;
    Q_EMIT shortcutErrorChanged();
}

void LuneAppSettings::setSettingsSheetIsPresented(bool presented)
{
    if (m_settingsSheetIsPresented == presented)
        return;
    m_settingsSheetIsPresented = presented;
    Q_EMIT settingsSheetIsPresentedChanged();
}

void LuneAppSettings::setQuitAfterSettingsDismiss(bool quit)
{
    if (m_quitAfterSettingsDismiss == quit)
        return;
    m_quitAfterSettingsDismiss = quit;
    Q_EMIT quitAfterSettingsDismissChanged();
}

} // namespace ferrolune
