#pragma once

#include "RecordingShellServices.h"
#include "app/design/LuneAppSettings.h"
#include "app/design/LuneAppearanceStore.h"
#include "app/shell/FerroluneApplicationDelegate.h"
#include "testsupport/TemporaryDirectory.h"

#include <QSettings>
#include <gtest/gtest.h>
#include <memory>

namespace ferrolune::test {

// The user's home for the session readers, put back afterwards.
class HomeOverride
{
public:
    explicit HomeOverride(const QByteArray& home) : m_old(qgetenv("HOME")) { qputenv("HOME", home); }
    ~HomeOverride() { qputenv("HOME", m_old); }
    Q_DISABLE_COPY_MOVE(HomeOverride)

private:
    QByteArray m_old;
};

// A delegate over recording surfaces, a temporary data directory and an empty home, with no
// session bus unless a test gives one.
class DelegateFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite();

    DelegateFixture();

    FerroluneApplicationDelegate& makeDelegate(QDBusConnection bus = QDBusConnection(QString()),
                                               QDBusConnection systemBus = QDBusConnection(QString()));
    // Lets queued calls and the debounce run for `milliseconds`.
    static void settle(int milliseconds = 0);
    // One Claude Code session of a project "app" in the home's agent folder.
    void writeClaudeSession();
    static inline const QString claudeSessionID = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

    TemporaryDirectory temporary;
    QString dataDirectory;
    std::shared_ptr<ShellLog> log = std::make_shared<ShellLog>();
    LuneAppSettings settings{nullptr};
    LuneAppearanceStore appearance;
    std::unique_ptr<FerroluneApplicationDelegate> delegate;
    // Applied to the store's services before the store is made.
    std::function<void(StoreServices&)> adjustStoreServices;
    // The application's one settings object instead of `settings`, as the workbench window
    // writes the shared one.
    bool sharedSettings = false;
    // Applied to the recording surfaces before the delegate is made.
    std::function<void(ShellServices&)> adjustShellServices;
    // The desktop's display options the delegate follows; none unless a test gives them.
    SystemAppearance* systemAppearance = nullptr;
};

} // namespace ferrolune::test
