#pragma once

#include "core/shell/AppUpdateConfiguration.h"
#include "core/shell/UpdaterBackend.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace ferrolune {

// The application's one link to its update framework: starts it once, mirrors its state for
// the views and the menu, turns its errors into one message and keeps the reminder of a
// scheduled update.
class AppUpdateController final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY canCheckChanged)
    Q_PROPERTY(bool automaticallyChecks READ automaticallyChecks NOTIFY automaticallyChecksChanged)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY updateAvailableChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool isConfigured READ isConfigured CONSTANT)

public:
    // A relaunch continuation is handed to the hook, which returns true when it postpones it.
    using RelaunchHook = std::function<bool(std::function<void()>)>;

    struct UpdateError
    {
        QString domain;
        int code = 0;
    };
    static inline const QString frameworkErrorDomain = QStringLiteral("FerroluneUpdateErrorDomain");
    static inline const QString urlErrorDomain = QStringLiteral("NSURLErrorDomain");

    static inline const QString invalidConfigurationMessage =
        QStringLiteral("更新配置未通过检查，请从官网获取完整安装包。");
    static inline const QString unavailableMessage =
        QStringLiteral("更新服务暂不可用，请稍后重新打开 Ferrolune。");
    static inline const QString checkFailedMessage =
        QStringLiteral("暂时无法完成更新检查，请稍后重试；现有版本仍可使用。");

    // A backend that does not exist gives the disabled shape without looking at `info`.
    AppUpdateController(const QVariantMap& info, const std::optional<QString>& bundleIdentifier,
                        std::unique_ptr<UpdaterBackend> backend, QObject* parent = nullptr);
    ~AppUpdateController() override;
    Q_DISABLE_COPY_MOVE(AppUpdateController)

    // The controller of this process, over the build's own settings and no framework.
    static AppUpdateController& shared();

    bool canCheck() const { return m_canCheck; }
    bool automaticallyChecks() const { return m_automaticallyChecks; }
    bool updateAvailable() const { return m_updateAvailable; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    const std::optional<AppUpdateConfiguration>& configuration() const { return m_configuration; }
    bool isConfigured() const;
    bool hasReminderItem() const { return m_reminderItem; }

    void start();
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void setAutomaticallyChecks(bool checks);
    void setPrepareForRelaunch(RelaunchHook hook) { m_prepareForRelaunch = std::move(hook); }

    // Answers to the framework.
    std::optional<QString> feedURLString() const;
    bool shouldPostponeRelaunch(std::function<void()> relaunch);
    void updateAborted(const UpdateError& error);
    void updateCycleFinished(const std::optional<UpdateError>& error);
    void willShowUpdate(bool userInitiated);
    void userAttendedToUpdate();
    void willFinishUpdateSession();

Q_SIGNALS:
    void canCheckChanged();
    void automaticallyChecksChanged();
    void updateAvailableChanged();
    void errorMessageChanged();
    // The reminder in the tray: added once per waiting update, removed when attended to.
    void reminderItemAdded();
    void reminderItemRemoved();
    // The application is brought to the front before the framework's own windows show.
    void activationRequested();

private:
    void setErrorMessage(std::optional<QString> message);
    void setCanCheck(bool value);
    void setAutomaticallyChecksValue(bool value);
    void showReminder();
    void clearReminder();

    bool m_canCheck = false;
    bool m_automaticallyChecks = false;
    bool m_updateAvailable = false;
    std::optional<QString> m_errorMessage;
    std::optional<AppUpdateConfiguration> m_configuration;
    RelaunchHook m_prepareForRelaunch;
    std::unique_ptr<UpdaterBackend> m_backend;
    bool m_running = false;
    bool m_reminderItem = false;
    bool m_started = false;
};

} // namespace ferrolune
