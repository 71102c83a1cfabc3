#include "app/notifications/LuneNotificationCoordinator.h"

#include "core/localization/LuneL.h"
#include "core/notifications/LuneNotificationClick.h"
#include "core/notifications/LuneNotificationContent.h"
#include "core/notifications/LuneNotificationPolicy.h"
#include "core/notifications/LuneNotificationStorageError.h"

#include <QPointer>
#include <QSet>

namespace ferrolune {

using namespace Qt::StringLiterals;

LuneNotificationCoordinator::LuneNotificationCoordinator(const QString& dataDirectory,
                                                         std::unique_ptr<LuneNotificationTransport> transport,
                                                         Environment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment)),
      m_authorizationLabel(LuneL(u"尚未检查系统权限"_s)),
      m_soundAuthorizationLabel(LuneL(u"尚未检查系统音效权限"_s)), m_repository(dataDirectory),
      m_transport(std::move(transport))
{
    m_ticker.setInterval(m_environment.tickMilliseconds);
    m_ticker.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_ticker, &QTimer::timeout, this, &LuneNotificationCoordinator::requestPass);
    reloadStorage();
}

LuneNotificationCoordinator::~LuneNotificationCoordinator()
{
    stop();
    m_transport->setClickHandler({});
}

void LuneNotificationCoordinator::start(Snapshot snapshot, OpenHandler onOpen,
                                        const QList<std::pair<const QObject*, const char*>>& triggers)
{
    stop();
    m_snapshot = std::move(snapshot);
    m_onOpen = std::move(onOpen);
    if (m_hasPendingOpen) {
        const std::optional<LuneNotificationTarget> target = std::exchange(m_pendingOpen, std::nullopt);
        m_hasPendingOpen = false;
        m_onOpen(target);
    }
    m_transport->setClickHandler([self = QPointer(this)](const LuneNotificationResponse& response) {
        if (self)
            self->openNotification(response);
    });
    for (const auto& [sender, signal] : triggers)
        m_triggerConnections.append(connect(sender, signal, this, SLOT(requestPass())));
    m_ticker.start();
    requestPass();
}

void LuneNotificationCoordinator::stop()
{
    ++m_generation;
    m_ticker.stop();
    for (const QMetaObject::Connection& connection : std::as_const(m_triggerConnections))
        disconnect(connection);
    m_triggerConnections.clear();
    m_snapshot = nullptr;
    m_onOpen = nullptr;
}

void LuneNotificationCoordinator::requestPass()
{
    // Runs on by itself; the pass guards against the coordinator going away.
    [[maybe_unused]] QCoro::Task<> pass = reconcile();
}

QCoro::Task<> LuneNotificationCoordinator::reconcile()
{
    if (m_reconciling) {
        m_needsAnotherPass = true;
        co_return;
    }
    m_reconciling = true;
    QPointer<LuneNotificationCoordinator> self(this);
    co_await runPass();
    if (!self)
        co_return;
    m_reconciling = false;
    Q_EMIT passFinished();
    if (std::exchange(m_needsAnotherPass, false))
        requestPass();
}

QCoro::Task<> LuneNotificationCoordinator::runPass()
{
    const int generation = m_generation;
    QPointer<LuneNotificationCoordinator> self(this);
    co_await refreshAuthorization();
    if (!self || !passIsCurrent(generation) || !m_snapshot)
        co_return;

    const Instant now = m_environment.now();
    const QTimeZone calendar = m_environment.calendar();
    const QList<LuneNotificationEvent> events = m_snapshot();
    LuneNotificationLedger working = m_ledger;
    QSet<QString> seen;
    QList<std::pair<LuneNotificationEvent, QString>> deliveries;
    for (const LuneNotificationEvent& event : events) {
        const QString key = event.key();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        switch (LuneNotificationPolicy::decision(event, key, m_preferences, m_ledger, m_authorized, now,
                                                 calendar)) {
        case LuneNotificationDecision::deliver:
            deliveries.append({event, key});
            break;
        case LuneNotificationDecision::consume:
            working.consumed.insert(key, now);
            break;
        case LuneNotificationDecision::ignore:
        case LuneNotificationDecision::deferUntilAllowed:
            break;
        }
    }
    if (!working.hasBaseline) {
        working.hasBaseline = true;
        working.observationStartedAt = now;
    }
    working.age(seen, now);
    if (working != m_ledger && !saveLedger(working))
        co_return;

    deliveries.resize(std::min(deliveries.size(), maximumDeliveriesPerPass));
    for (const auto& [event, key] : std::as_const(deliveries)) {
        if (!passIsCurrent(generation))
            co_return;
        co_await deliver(event, key, now);
        if (!self)
            co_return;
    }
}

QCoro::Task<> LuneNotificationCoordinator::deliver(LuneNotificationEvent event, QString key, Instant passNow)
{
    if (LuneNotificationPolicy::decision(event, key, m_preferences, m_ledger, m_authorized,
                                         m_environment.now(),
                                         m_environment.calendar()) != LuneNotificationDecision::deliver)
        co_return;
    LuneNotificationLedger consumed = m_ledger;
    consumed.consumed.insert(key, passNow);
    if (!saveLedger(consumed))
        co_return;
    const QList<LuneNotificationEvent> current = m_snapshot ? m_snapshot() : QList<LuneNotificationEvent>();
    if (std::none_of(current.cbegin(), current.cend(),
                     [&key](const LuneNotificationEvent& candidate) { return candidate.key() == key; }))
        co_return;
    bool sound = m_preferences.sound && m_soundAllowed;
    if (m_environment.applicationActive()) {
        // The desktop shows whatever it gets, so what the application in front allows is
        // decided here; a notification held back stays consumed.
        const std::optional<bool> presentation = foregroundPresentation(key);
        if (!presentation)
            co_return;
        sound = *presentation;
    }
    QPointer<LuneNotificationCoordinator> self(this);
    bool accepted = true;
    try {
        co_await m_transport->submit(event, LuneNotificationContent::body(event.kind), sound);
    } catch (const std::exception&) {
        accepted = false;
    }
    if (!self)
        co_return;
    if (accepted) {
        setDeliveryError(std::nullopt);
        co_return;
    }
    LuneNotificationLedger released = m_ledger;
    released.consumed.remove(key);
    saveLedger(released);
    setDeliveryError(LuneL(u"系统未接受本次通知，将在后续检查时重试。"_s));
}

std::optional<bool> LuneNotificationCoordinator::foregroundPresentation(const QString& key)
{
    if (!m_preferences.enabled || m_storageError)
        return std::nullopt;
    if (m_preferences.isQuiet(m_environment.now(), m_environment.calendar()))
        return std::nullopt;
    if (!m_snapshot)
        return std::nullopt;
    const QList<LuneNotificationEvent> events = m_snapshot();
    const auto event =
        std::find_if(events.cbegin(), events.cend(),
                     [&key](const LuneNotificationEvent& candidate) { return candidate.key() == key; });
    if (event == events.cend())
        return std::nullopt;
    LuneNotificationPreferences kindOnly = m_preferences;
    kindOnly.enabled = true;
    if (!kindOnly.allows(event->kind))
        return std::nullopt;
    return m_preferences.sound && m_soundAllowed;
}

bool LuneNotificationCoordinator::passIsCurrent(int generation) const
{
    return generation == m_generation && !m_storageError;
}

QCoro::Task<> LuneNotificationCoordinator::refreshAuthorization()
{
    QPointer<LuneNotificationCoordinator> self(this);
    const LuneNotificationAuthorization authorization = co_await m_transport->settings();
    if (!self)
        co_return;
    m_authorized = authorization.allowsAlerts();
    m_soundAllowed = authorization.soundEnabled;
    setAuthorizationLabels(authorization.label(), authorization.soundLabel());
}

QCoro::Task<> LuneNotificationCoordinator::requestAuthorizationFromUser()
{
    if (m_requestingAuthorization)
        co_return;
    m_requestingAuthorization = true;
    Q_EMIT requestingAuthorizationChanged();
    QPointer<LuneNotificationCoordinator> self(this);
    bool granted = true;
    try {
        co_await m_transport->requestAuthorization();
    } catch (const std::exception&) {
        granted = false;
    }
    if (!self)
        co_return;
    setDeliveryError(granted ? std::nullopt : std::optional(LuneL(u"系统授权未完成，请稍后重试。"_s)));
    co_await refreshAuthorization();
    if (!self)
        co_return;
    m_requestingAuthorization = false;
    Q_EMIT requestingAuthorizationChanged();
}

void LuneNotificationCoordinator::reloadStorage()
{
    try {
        auto [preferences, ledger] = m_repository.load();
        m_ledger = std::move(ledger);
        if (preferences != m_preferences) {
            m_preferences = preferences;
            Q_EMIT preferencesChanged();
        }
        setStorageError(std::nullopt);
    } catch (const std::exception& error) {
        publishStorageFailure(error);
    }
}

void LuneNotificationCoordinator::updatePreferences(
    const std::function<void(LuneNotificationPreferences&)>& change)
{
    if (m_storageError)
        return;
    LuneNotificationPreferences changed = m_preferences;
    change(changed);
    try {
        m_repository.savePreferences(changed);
    } catch (const std::exception& error) {
        publishStorageFailure(error);
        return;
    }
    m_preferences = changed;
    ++m_generation;
    Q_EMIT preferencesChanged();
    requestPass();
}

void LuneNotificationCoordinator::openNotification(const LuneNotificationResponse& response)
{
    const std::optional<LuneNotificationTarget> target = LuneNotificationClick::target(
        response.identifier, response.kind, response.sourceID, response.occurrenceID, m_ledger);
    if (m_onOpen) {
        m_onOpen(target);
        return;
    }
    m_pendingOpen = target;
    m_hasPendingOpen = true;
}

bool LuneNotificationCoordinator::saveLedger(const LuneNotificationLedger& ledger)
{
    try {
        m_repository.saveLedger(ledger);
    } catch (const std::exception& error) {
        publishStorageFailure(error);
        return false;
    }
    m_ledger = ledger;
    return true;
}

void LuneNotificationCoordinator::publishStorageFailure(const std::exception& error)
{
    const auto* storage = dynamic_cast<const LuneNotificationStorageError*>(&error);
    setStorageError(
        storage ? storage->message()
                : LuneNotificationStorageError(LuneNotificationStorageError::Case::unavailable).message());
}

void LuneNotificationCoordinator::setStorageError(std::optional<QString> message)
{
    if (m_storageError == message)
        return;
    m_storageError = std::move(message);
    Q_EMIT storageErrorChanged();
}

void LuneNotificationCoordinator::setDeliveryError(std::optional<QString> message)
{
    if (m_deliveryError == message)
        return;
    m_deliveryError = std::move(message);
    Q_EMIT deliveryErrorChanged();
}

void LuneNotificationCoordinator::setAuthorizationLabels(const QString& label, const QString& soundLabel)
{
    if (m_authorizationLabel != label) {
        m_authorizationLabel = label;
        Q_EMIT authorizationLabelChanged();
    }
    if (m_soundAuthorizationLabel != soundLabel) {
        m_soundAuthorizationLabel = soundLabel;
        Q_EMIT soundAuthorizationLabelChanged();
    }
}

} // namespace ferrolune
