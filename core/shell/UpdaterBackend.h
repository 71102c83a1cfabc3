#pragma once

#include <QObject>
#include <QString>

namespace ferrolune {

class AppUpdateController;

// The seam to a software-update framework. The framework reports back by calling the
// controller it was started with, and announces its two observable states by signal.
class UpdaterBackend : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~UpdaterBackend() override = default;
    Q_DISABLE_COPY_MOVE(UpdaterBackend)

    // False for a build that carries no update framework at all.
    virtual bool exists() const { return true; }
    // Creates the framework's updater and starts it; false when it could not be started.
    virtual bool start(AppUpdateController& delegate) = 0;
    virtual void setSendsSystemProfile(bool sends) = 0;
    virtual bool canCheckForUpdates() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool checks) = 0;
    virtual void checkForUpdates() = 0;

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);
};

// The backend of builds without an update framework (every Linux build).
class NullUpdaterBackend final : public UpdaterBackend
{
    Q_OBJECT

public:
    using UpdaterBackend::UpdaterBackend;

    bool exists() const override { return false; }
    bool start(AppUpdateController&) override { return false; }
    void setSendsSystemProfile(bool) override {}
    bool canCheckForUpdates() const override { return false; }
    bool automaticallyChecksForUpdates() const override { return false; }
    void setAutomaticallyChecksForUpdates(bool) override {}
    void checkForUpdates() override {}
};

} // namespace ferrolune
