#pragma once

#include "app/design/LuneSettingsPage.h"
#include "app/store/LuneAppSettingsInterface.h"
#include "app/store/LuneFeature.h"
#include "app/store/LuneUIConfiguration.h"
#include "hooksupport/Instant.h"

#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace ferrolune {

// The application's interface preferences: loaded once from app-settings.json in the data
// directory, changed only through update(), which saves them there. A file that cannot be
// trusted pauses every feature and is never overwritten; a file changed behind our back
// stops all later saves. Main thread only.
class LuneAppSettings final : public LuneAppSettingsInterface
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The configuration as a map of its JSON keys; `enabled` is a list of raw values.
    Q_PROPERTY(QVariantMap value READ valueMap NOTIFY changed)
    // The two settings the shared controls draw with.
    Q_PROPERTY(bool animations READ animations NOTIFY changed)
    Q_PROPERTY(double glassDepth READ glassDepth NOTIFY changed)
    Q_PROPERTY(QString error READ error WRITE setError NOTIFY errorChanged)
    // False once the file could not be read or was changed outside: every update is ignored.
    Q_PROPERTY(bool writable READ writable NOTIFY writableChanged)
    // The raw value of the feature page the workbench shows, or empty.
    Q_PROPERTY(
        QString featureRoute READ featureRouteName WRITE setFeatureRouteName NOTIFY featureRouteChanged)
    Q_PROPERTY(QString settingsDestination READ settingsDestinationName WRITE setSettingsDestinationName
                   NOTIFY settingsDestinationChanged)
    Q_PROPERTY(QString shortcutError READ shortcutError WRITE setShortcutError NOTIFY shortcutErrorChanged)
    Q_PROPERTY(bool settingsSheetIsPresented READ settingsSheetIsPresented WRITE setSettingsSheetIsPresented
                   NOTIFY settingsSheetIsPresentedChanged)
    Q_PROPERTY(bool quitAfterSettingsDismiss READ quitAfterSettingsDismiss WRITE setQuitAfterSettingsDismiss
                   NOTIFY quitAfterSettingsDismissChanged)

public:
    using Mutation = std::function<void(LuneUIConfiguration&)>;

    static constexpr const char* fileName = "app-settings.json";
    // A file of this size or more is not read.
    static constexpr qint64 sizeLimit = 100000;

    // No default argument: QML would construct a second object instead of asking create().
    explicit LuneAppSettings(QObject* parent);
    ~LuneAppSettings() override;
    Q_DISABLE_COPY_MOVE(LuneAppSettings)

    // The one object of the application, created on first use.
    static LuneAppSettings& shared();
    static LuneAppSettings* create(QQmlEngine* engine, QJSEngine* script);

    // Loads app-settings.json of `dataDirectory`; only the first call has an effect.
    void configure(const QString& dataDirectory);
    // Applies `mutation` to a copy of the value and saves it; ignored when paused or locked.
    void update(const Mutation& mutation);
    // Replaces the whole configuration; after a failed shortcut registration the saved
    // shortcut's key, modifiers and label stay.
    void update(const LuneUIConfiguration& configuration, bool shortcutRegistrationFailed);
    bool writable() const { return m_writable; }

    LuneUIConfiguration value() const override { return m_value; }
    const LuneUIConfiguration& configuration() const { return m_value; }
    QVariantMap valueMap() const;
    bool animations() const { return m_value.animations; }
    double glassDepth() const { return m_value.glassDepth; }
    QString error() const { return m_error.value_or(QString()); }
    void setError(const QString& error);
    std::optional<LuneFeature> featureRoute() const { return m_featureRoute; }
    void setFeatureRoute(std::optional<LuneFeature> feature) override;
    LuneSettingsPage settingsDestination() const { return m_settingsDestination; }
    void setSettingsDestination(LuneSettingsPage page);
    QString shortcutError() const { return m_shortcutError; }
    void setShortcutError(const QString& error);
    bool settingsSheetIsPresented() const { return m_settingsSheetIsPresented; }
    void setSettingsSheetIsPresented(bool presented);
    bool quitAfterSettingsDismiss() const { return m_quitAfterSettingsDismiss; }
    void setQuitAfterSettingsDismiss(bool quit);
    // The update's relaunch, run once the settings sheet has closed.
    void parkRelaunchAfterSettingsDismiss(std::function<void()> relaunch);

    // One field set from a view, by its JSON key; a value of the wrong type or range is refused.
    Q_INVOKABLE void setField(const QString& key, const QVariant& fieldValue);
    Q_INVOKABLE bool featureEnabled(const QString& feature) const;
    Q_INVOKABLE void setFeatureEnabled(const QString& feature, bool enabled);
    // The settings sheet went away: run a parked relaunch, or quit when that was asked for.
    Q_INVOKABLE void settingsSheetDismissed();

    QString dateTimeText(Instant date) const;
    QString clockText(Instant date) const;

Q_SIGNALS:
    void errorChanged();
    void writableChanged();
    void featureRouteChanged();
    void settingsDestinationChanged();
    void shortcutErrorChanged();
    void settingsSheetIsPresentedChanged();
    void quitAfterSettingsDismissChanged();
    // After every saved change ("Ferrolune.SettingsDidChange"); not after configure().
    void settingsDidChange();
    // The settings sheet closed while a quit was pending.
    void terminationRequested();

private:
    QString featureRouteName() const;
    void setFeatureRouteName(const QString& name);
    QString settingsDestinationName() const;
    void setSettingsDestinationName(const QString& name);
    void setErrorText(std::optional<QString> error);
    void pause();
    void lock();

    LuneUIConfiguration m_value;
    std::optional<QString> m_error;
    std::optional<LuneFeature> m_featureRoute;
    LuneSettingsPage m_settingsDestination = LuneSettingsPage::options;
    QString m_shortcutError;
    bool m_quitAfterSettingsDismiss = false;
    bool m_settingsSheetIsPresented = false;
    std::function<void()> m_relaunchAfterSettingsDismiss;
    QString m_path;
    bool m_writable = true;
    std::optional<QByteArray> m_savedBytes;
};

} // namespace ferrolune
