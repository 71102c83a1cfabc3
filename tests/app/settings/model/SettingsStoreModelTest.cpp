/*
 * Checks that the settings model passes changes on to the workbench store and shows what the store
 * holds, with a fake store that logs its calls and can refuse to persist. The tests attach the
 * store before using the model, and declare it first so that it is destroyed last.
 */
#include "app/settings/SettingsStoreModel.h"

#include "testsupport/workbench/FakeWorkbenchStore.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace settingsStoreModelTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

TEST(SettingsStoreModelTest, ReminderChangesGoThroughTheStoreAndSpringBackWhenRefused)
{
    FakeWorkbenchStore store;
    SettingsStoreModel model;
    model.setStore(&store);

    model.setQuietStartHour(23);
    EXPECT_EQ(model.quietStartHour(), 23);
    // The other fields are kept as stored.
    EXPECT_TRUE(model.remindersEnabled());
    EXPECT_EQ(model.quietEndHour(), 9);

    store.persistAccepts = false;
    // Created after the accepted change, so only signals from the refused one are counted.
    QSignalSpy changed(&model, &SettingsStoreModel::changed);
    model.setRemindersEnabled(false);
    EXPECT_TRUE(model.remindersEnabled());
    // Told to redraw, so a switch that flipped itself shows the stored value.
    EXPECT_GE(changed.count(), 1);
    // The refused change is logged too: the model asks the store each time and does not settle the
    // matter itself.
    EXPECT_EQ(store.calls, (QList<WorkbenchCall>{{WorkbenchIntent::persistPreferences},
                                                 {WorkbenchIntent::persistPreferences}}));
}

TEST(SettingsStoreModelTest, TheDataDirectoryIsShownAndOpened)
{
    FakeWorkbenchStore store;
    // Filled in before setStore, so the directory is already there when the model is attached. The
    // space in the path checks that it survives the conversion to a URL.
    store.next.page<SettingsIntents>().dataDirectory = u"/tmp/other data"_s;
    SettingsStoreModel model;
    model.setStore(&store);
    EXPECT_EQ(model.dataDirectory(), u"/tmp/other data"_s);
    model.openDataDirectory();
    EXPECT_EQ(store.calls.last(),
              (WorkbenchCall{WorkbenchIntent::openUrl, {QUrl::fromLocalFile(u"/tmp/other data"_s)}}));
}

TEST(SettingsStoreModelTest, DiagnosticsShowTheCheckedTime)
{
    FakeWorkbenchStore store;
    SettingsStoreModel model;
    model.setStore(&store);
    EXPECT_EQ(model.checkedText(), QString());
    model.runDiagnostics();
    // Only the prefix is compared, as the time after it varies. It is Chinese text and no language
    // is set here, so the test relies on the one in force.
    EXPECT_TRUE(model.checkedText().startsWith(u"检查于 "_s));
}

} // namespace

} // namespace settingsStoreModelTest
