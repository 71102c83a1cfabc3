#pragma once

#include "app/hooks/OfficialHookPlanSheet.h"
#include "app/store/OpenRefusal.h"
#include "app/workbench/WorkbenchStore.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQmlIntegration>

namespace ferrolune {

// One agent's official hook card and its change preview: what they show of the workbench's hook
// state, in the current language, the card's two view states (the quota choice and the backup
// consent) with their reset rules, and the user's intents.
class OfficialHookCardModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ferrolune::WorkbenchStore* store READ store WRITE setStore NOTIFY storeChanged)
    // The raw value of the card's hook provider ("claude", "cursor", ...).
    Q_PROPERTY(QString provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(bool enableQuota READ enableQuota WRITE setEnableQuota NOTIFY enableQuotaChanged)
    Q_PROPERTY(bool backupConsent READ backupConsent WRITE setBackupConsent NOTIFY backupConsentChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool offersQuota READ offersQuota NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasBackup READ hasBackup NOTIFY changed)
    // Why the backup folder did not open, for beside its button; empty when it did.
    Q_PROPERTY(QString backupRefusal READ backupRefusal NOTIFY changed)
    // The sheet is up exactly while a plan of this provider is pending.
    Q_PROPERTY(bool showingPreview READ showingPreview NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    // What the provider's official events give.
    Q_PROPERTY(QString capabilityText READ capabilityText NOTIFY changed)
    Q_PROPERTY(QString previewTitle READ previewTitle NOTIFY changed)
    // The sheet's content: plan texts, warnings and which blocks show.
    Q_PROPERTY(ferrolune::OfficialHookPlanSheet plan READ plan NOTIFY changed)
    Q_PROPERTY(QStringList warnings READ warnings NOTIFY changed)
    Q_PROPERTY(bool confirmEnabled READ confirmEnabled NOTIFY changed)

public:
    explicit OfficialHookCardModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(OfficialHookCardModel)

    WorkbenchStore* store() const { return m_store; }
    void setStore(WorkbenchStore* store);
    QString provider() const;
    void setProvider(const QString& provider);
    bool enableQuota() const { return m_enableQuota; }
    void setEnableQuota(bool value);
    bool backupConsent() const { return m_backupConsent; }
    void setBackupConsent(bool value);

    bool enabled() const;
    bool busy() const;
    bool offersQuota() const;
    // This provider's error, shown on the card only while no plan of this provider is pending.
    QString errorText() const;
    // This provider's last private backup is known.
    bool hasBackup() const;
    QString backupRefusal() const;
    bool showingPreview() const { return pendingPlan().has_value(); }
    QString statusText() const;
    QString capabilityText() const;
    QString previewTitle() const;
    OfficialHookPlanSheet plan() const;
    QStringList warnings() const;
    bool confirmEnabled() const;

    // The text shown for one warning of a plan: the four known ones translated, any other as data.
    static QString localizedWarning(const QString& warning);

    Q_INVOKABLE void requestPreview();
    Q_INVOKABLE void requestRemoval();
    Q_INVOKABLE void pause();
    // The sheet's cancel and its dismissal by the user; nothing while the controller is busy.
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void openBackupFolder();

Q_SIGNALS:
    void storeChanged();
    void providerChanged();
    void enableQuotaChanged();
    void backupConsentChanged();
    void changed();

private:
    const HookIntents::State* hooks() const;
    std::optional<HookIntents::Plan> pendingPlan() const;
    std::optional<QString> error() const;
    bool quotaEnabled() const;
    // Applies the reset rules after a change of the store's state.
    void follow();
    void shown();

    QPointer<WorkbenchStore> m_store;
    OpenRefusal m_backupRefusal;
    AgentHookProvider m_provider = AgentHookProvider::claude;
    bool m_enableQuota = false;
    bool m_backupConsent = false;
    bool m_lastEnabled = false;
    std::optional<QString> m_lastPlanID;
    // The plan the sheet shows; confirming checks it is still the pending one.
    std::optional<QString> m_shownPlanID;
};

} // namespace ferrolune
