#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <memory>

namespace ferrolune {

class AppUpdateController;

// The reminder of a scheduled update: a second tray icon, present while the controller keeps
// its reminder; a click starts the check.
class UpdateReminderTray final : public QObject
{
    Q_OBJECT

public:
    explicit UpdateReminderTray(AppUpdateController& updater, QObject* parent = nullptr);
    ~UpdateReminderTray() override;
    Q_DISABLE_COPY_MOVE(UpdateReminderTray)

    bool exists() const { return m_icon != nullptr; }

private:
    void add();
    void relabel();

    AppUpdateController& m_updater;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

} // namespace ferrolune
