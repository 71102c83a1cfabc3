/*
 * Runs the real workbench store over a real application store with fake services, and checks that
 * preferences and diagnostics pass through both: an intent changes the store beneath, and the
 * workbench's state then shows the result.
 */
#include "app/design/LuneAppSettings.h"
#include "app/store/ContinuityRecords.h"
#include "app/workbench/FerroluneWorkbenchStore.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace ferrolune::test::ferroluneWorkbenchStoreSettingsTest {
namespace {

using namespace Qt::StringLiterals;

// The settings window's part of the state comes from the real store, and its two intents act on it.
TEST(FerroluneWorkbenchStoreSettings, PreferencesAndDiagnosticsComeFromTheStore)
{
    // Declared first and so destroyed last, after the stores that work with its path.
    TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
    FerroluneStore& store = fakes.build();
    LuneAppSettings settings(nullptr);
    FerroluneWorkbenchStore workbench(store, settings);
    EXPECT_EQ(workbench.state().page<SettingsIntents>().dataDirectory, store.dataDirectory());

    // A copy, so editing it changes nothing until the intent hands it over.
    UserPreferences preferences = workbench.state().page<SettingsIntents>().preferences;
    preferences.quietStartHour = 23;
    QSignalSpy changed(&workbench, &WorkbenchStore::stateChanged);
    workbench.settings().persistPreferences(preferences);
    // Read straight after the intent, without turning the event loop: the change must be in both
    // stores at once.
    EXPECT_EQ(store.continuityRecords()->preferences().quietStartHour, 23);
    EXPECT_EQ(workbench.state().page<SettingsIntents>().preferences, preferences);
    EXPECT_GE(changed.count(), 1);

    // No time is set before the first run, which keeps "not checked yet" apart from a finished
    // check.
    EXPECT_FALSE(workbench.state().page<SettingsIntents>().checkedAt);
    workbench.settings().runDiagnostics();
    const auto& diagnostics = workbench.state().page<SettingsIntents>().diagnostics;
    ASSERT_EQ(diagnostics.size(), 2);
    EXPECT_EQ(diagnostics.at(0).provider, AgentProvider::codex);
    EXPECT_EQ(diagnostics.at(1).provider, AgentProvider::workBuddy);
    EXPECT_EQ(workbench.state().page<SettingsIntents>().checkedAt, workbench.now());
}

} // namespace
} // namespace ferrolune::test::ferroluneWorkbenchStoreSettingsTest
