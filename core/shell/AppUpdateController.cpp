#include "core/shell/AppUpdateController.h"

#include "platform/BuildInfo.h"

namespace ferrolune {

AppUpdateController::AppUpdateController(const QVariantMap& info,
                                         const std::optional<QString>& bundleIdentifier,
                                         std::unique_ptr<UpdaterBackend> backend, QObject* parent)
    : QObject(parent), m_backend(std::move(backend))
{
    if (!m_backend || !m_backend->exists()) {
        m_configuration = AppUpdateConfiguration::disabledConfiguration();
        return;
    }
    try {
        m_configuration.emplace(info, bundleIdentifier);
    } catch (const AppUpdateConfiguration::Failure&) {
        m_errorMessage = invalidConfigurationMessage;
    }
    connect(m_backend.get(), &UpdaterBackend::canCheckForUpdatesChanged, this, [this](bool value) {
        if (m_running)
            setCanCheck(value);
    });
}

AppUpdateController::~AppUpdateController() = default;

AppUpdateController& AppUpdateController::shared()
{
    static auto* controller = new AppUpdateController(BuildInfo::values(), BuildInfo::bundleIdentifier(),
                                                      std::make_unique<NullUpdaterBackend>());
    return *controller;
}

bool AppUpdateController::isConfigured() const
{
    return m_configuration && m_configuration->mode() != AppUpdateConfiguration::Mode::disabled;
}

void AppUpdateController::start()
{
    if (m_started)
        return;
    m_started = true;
    if (!isConfigured())
        return;
    m_backend->setSendsSystemProfile(false);
    if (!m_backend->start(*this)) {
        setErrorMessage(unavailableMessage);
        return;
    }
    m_running = true;
    setCanCheck(m_backend->canCheckForUpdates());
    setAutomaticallyChecksValue(m_backend->automaticallyChecksForUpdates());
}

void AppUpdateController::checkForUpdates()
{
    if (!m_running || !m_backend->canCheckForUpdates())
        return;
    setErrorMessage(std::nullopt);
    Q_EMIT activationRequested();
    m_backend->checkForUpdates();
}

void AppUpdateController::setAutomaticallyChecks(bool checks)
{
    if (!m_running) {
        setAutomaticallyChecksValue(false);
        return;
    }
    m_backend->setAutomaticallyChecksForUpdates(checks);
    setAutomaticallyChecksValue(m_backend->automaticallyChecksForUpdates());
}

std::optional<QString> AppUpdateController::feedURLString() const
{
    if (!m_configuration || !m_configuration->feedURL())
        return std::nullopt;
    return m_configuration->feedURL()->toString(QUrl::FullyEncoded);
}

bool AppUpdateController::shouldPostponeRelaunch(std::function<void()> relaunch)
{
    if (!m_prepareForRelaunch)
        return false;
    return m_prepareForRelaunch(std::move(relaunch));
}

void AppUpdateController::updateAborted(const UpdateError& error)
{
    const bool quiet = (error.domain == frameworkErrorDomain &&
                        (error.code == 1001 || error.code == 4007 || error.code == 4008)) ||
                       (error.domain == urlErrorDomain && error.code == -999);
    setErrorMessage(quiet ? std::nullopt : std::optional<QString>(checkFailedMessage));
}

void AppUpdateController::updateCycleFinished(const std::optional<UpdateError>& error)
{
    if (!error)
        setErrorMessage(std::nullopt);
}

void AppUpdateController::willShowUpdate(bool userInitiated)
{
    setErrorMessage(std::nullopt);
    if (!userInitiated)
        showReminder();
}

void AppUpdateController::userAttendedToUpdate()
{
    clearReminder();
}

void AppUpdateController::willFinishUpdateSession()
{
    clearReminder();
}

void AppUpdateController::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    Q_EMIT errorMessageChanged();
}

void AppUpdateController::setCanCheck(bool value)
{
    if (m_canCheck == value)
        return;
    m_canCheck = value;
    Q_EMIT canCheckChanged();
}

void AppUpdateController::setAutomaticallyChecksValue(bool value)
{
    if (m_automaticallyChecks == value)
        return;
    m_automaticallyChecks = value;
    Q_EMIT automaticallyChecksChanged();
}

void AppUpdateController::showReminder()
{
    if (!m_updateAvailable) {
        m_updateAvailable = true;
        Q_EMIT updateAvailableChanged();
    }
    if (m_reminderItem)
        return;
    m_reminderItem = true;
    Q_EMIT reminderItemAdded();
}

void AppUpdateController::clearReminder()
{
    if (m_updateAvailable) {
        m_updateAvailable = false;
        Q_EMIT updateAvailableChanged();
    }
    if (m_reminderItem) {
        m_reminderItem = false;
        Q_EMIT reminderItemRemoved();
    }
}

} // namespace ferrolune
