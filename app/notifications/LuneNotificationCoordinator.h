#pragma once

#include "app/notifications/LuneNotificationEnvironment.h"
#include "app/notifications/LuneNotificationResponse.h"
#include "app/notifications/LuneNotificationTransport.h"
#include "core/notifications/LuneNotificationEvent.h"
#include "core/notifications/LuneNotificationLedger.h"
#include "core/notifications/LuneNotificationPreferences.h"
#include "core/notifications/LuneNotificationRepository.h"
#include "core/notifications/LuneNotificationTarget.h"

#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QTimeZone>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace ferrolune {

// Turns the application's notifiable events into desktop notifications: decides each event of a
// pass against the ledger and the preferences, records it before showing it, and routes a click
// on one of them back to the application.
class LuneNotificationCoordinator final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString authorizationLabel READ authorizationLabel NOTIFY authorizationLabelChanged FINAL)
    Q_PROPERTY(QString soundAuthorizationLabel READ soundAuthorizationLabel NOTIFY
                   soundAuthorizationLabelChanged FINAL)
    // Empty while the files are usable.
    Q_PROPERTY(QString storageError READ storageErrorText NOTIFY storageErrorChanged FINAL)
    // Empty after a successful submission or permission request.
    Q_PROPERTY(QString deliveryError READ deliveryErrorText NOTIFY deliveryErrorChanged FINAL)
    Q_PROPERTY(
        bool requestingAuthorization READ requestingAuthorization NOTIFY requestingAuthorizationChanged FINAL)

public:
    using Snapshot = std::function<QList<LuneNotificationEvent>()>;
    using OpenHandler = std::function<void(std::optional<LuneNotificationTarget>)>;

    using Environment = LuneNotificationEnvironment;

    static constexpr qsizetype maximumDeliveriesPerPass = 5;

    // Loads both files; starts nothing.
    LuneNotificationCoordinator(const QString& dataDirectory,
                                std::unique_ptr<LuneNotificationTransport> transport,
                                Environment environment = Environment(), QObject* parent = nullptr);
    ~LuneNotificationCoordinator() override;
    Q_DISABLE_COPY_MOVE(LuneNotificationCoordinator)

    // Attaches the event source and the click handler, hands over a click that waited, and starts
    // the ticker (its first pass at once) and `triggers`, each signal of which asks for a pass.
    void start(Snapshot snapshot, OpenHandler onOpen,
               const QList<std::pair<const QObject*, const char*>>& triggers = {});
    void stop();

    // One pass, or, while one runs, one follow-up pass after it.
    QCoro::Task<> reconcile();
    void reloadStorage();
    QCoro::Task<> refreshAuthorization();
    QCoro::Task<> requestAuthorizationFromUser();
    // Saves a changed copy of the preferences and starts a pass; nothing while storage failed.
    void updatePreferences(const std::function<void(LuneNotificationPreferences&)>& change);
    // Checks a click against the ledger and hands its target, or none, to the application.
    void openNotification(const LuneNotificationResponse& response);

public Q_SLOTS:
    // A pass nobody waits for.
    void requestPass();

public:
    const LuneNotificationPreferences& preferences() const { return m_preferences; }
    const LuneNotificationLedger& ledger() const { return m_ledger; }
    QString authorizationLabel() const { return m_authorizationLabel; }
    QString soundAuthorizationLabel() const { return m_soundAuthorizationLabel; }
    std::optional<QString> storageError() const { return m_storageError; }
    std::optional<QString> deliveryError() const { return m_deliveryError; }
    QString storageErrorText() const { return m_storageError.value_or(QString()); }
    QString deliveryErrorText() const { return m_deliveryError.value_or(QString()); }
    bool requestingAuthorization() const { return m_requestingAuthorization; }
    bool isStarted() const { return static_cast<bool>(m_snapshot); }
    bool reconciling() const { return m_reconciling; }

Q_SIGNALS:
    void preferencesChanged();
    void authorizationLabelChanged();
    void soundAuthorizationLabelChanged();
    void storageErrorChanged();
    void deliveryErrorChanged();
    void requestingAuthorizationChanged();
    // A pass ended, early or not.
    void passFinished();

private:
    QCoro::Task<> runPass();
    QCoro::Task<> deliver(LuneNotificationEvent event, QString key, Instant passNow);
    // Whether the desktop may show `key` over the application in front; the sound to ask for.
    std::optional<bool> foregroundPresentation(const QString& key);
    bool passIsCurrent(int generation) const;
    // Saves `ledger` and adopts it; publishes the failure and returns false otherwise.
    bool saveLedger(const LuneNotificationLedger& ledger);
    void publishStorageFailure(const std::exception& error);
    void setStorageError(std::optional<QString> message);
    void setDeliveryError(std::optional<QString> message);
    void setAuthorizationLabels(const QString& label, const QString& soundLabel);

    Environment m_environment;
    LuneNotificationPreferences m_preferences;
    QString m_authorizationLabel;
    QString m_soundAuthorizationLabel;
    std::optional<QString> m_storageError;
    std::optional<QString> m_deliveryError;
    bool m_requestingAuthorization = false;
    LuneNotificationRepository m_repository;
    LuneNotificationLedger m_ledger;
    std::unique_ptr<LuneNotificationTransport> m_transport;
    Snapshot m_snapshot;
    OpenHandler m_onOpen;
    std::optional<LuneNotificationTarget> m_pendingOpen;
    bool m_hasPendingOpen = false;
    QTimer m_ticker;
    QList<QMetaObject::Connection> m_triggerConnections;
    bool m_reconciling = false;
    bool m_needsAnotherPass = false;
    int m_generation = 0;
    bool m_authorized = false;
    bool m_soundAllowed = false;
};

} // namespace ferrolune
