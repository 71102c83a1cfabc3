/*
 * Passes the update controller's state and actions through to QML. The getters ask the controller
 * at each call instead of caching, and answer false or empty when there is none. Flags are
 * announced by stateChanged and strings by textsChanged, which also fires when the interface
 * language changes.
 */
#include "app/design/AppUpdatePresentation.h"

#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"
#include "core/shell/AppUpdateController.h"

namespace ferrolune {

AppUpdatePresentation::AppUpdatePresentation(QObject* parent) : QObject(parent)
{
    connect(&LuneLocalization::shared(), &LuneLocalization::revisionChanged, this,
            &AppUpdatePresentation::textsChanged);
    setUpdater(&AppUpdateController::shared());
}

AppUpdatePresentation::~AppUpdatePresentation() = default;

void AppUpdatePresentation::setUpdater(AppUpdateController* updater)
{
    // Drops only the connections to the previous controller; the language connection made in the
    // constructor is not in this list and stays.
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_updater = updater;
    if (updater) {
        for (const auto signal :
             {&AppUpdateController::canCheckChanged, &AppUpdateController::automaticallyChecksChanged,
              &AppUpdateController::updateAvailableChanged, &AppUpdateController::errorMessageChanged}) {
            m_connections << connect(updater, signal, this, &AppUpdatePresentation::stateChanged);
        }
        // errorMessageChanged is connected a second time because hasError notifies through
        // stateChanged but errorText through textsChanged.
        m_connections << connect(updater, &AppUpdateController::errorMessageChanged, this,
                                 &AppUpdatePresentation::textsChanged);
    }
    // Sent for a null updater too, so bindings let go of the old controller's values.
    Q_EMIT stateChanged();
    Q_EMIT textsChanged();
}

bool AppUpdatePresentation::isConfigured() const
{
    return m_updater && m_updater->isConfigured();
}

bool AppUpdatePresentation::canCheck() const
{
    return m_updater && m_updater->canCheck();
}

bool AppUpdatePresentation::automaticallyChecks() const
{
    return m_updater && m_updater->automaticallyChecks();
}

bool AppUpdatePresentation::updateAvailable() const
{
    return m_updater && m_updater->updateAvailable();
}

bool AppUpdatePresentation::hasError() const
{
    return m_updater && m_updater->errorMessage().has_value();
}

QString AppUpdatePresentation::errorText() const
{
    // hasError also tests m_updater, so the line below runs only with a live controller and a
    // stored message.
    if (!hasError())
        return {};
    return LuneLocalization::shared().display(*m_updater->errorMessage());
}

QString AppUpdatePresentation::text(const QString& key) const
{
    return LuneL(key);
}

void AppUpdatePresentation::checkForUpdates()
{
    if (m_updater)
        m_updater->checkForUpdates();
}

void AppUpdatePresentation::setAutomaticallyChecks(bool checks)
{
    if (m_updater)
        m_updater->setAutomaticallyChecks(checks);
}

} // namespace ferrolune
