/*
 * Checks how the presentation turns an update controller's state into flags, texts and a reminder
 * for the interface. Each test puts a controller into a state through a fake or null backend,
 * attaches it with setUpdater(), and reads the presentation back. Text checks also depend on the
 * process-wide language selection.
 */
#include "app/design/AppUpdatePresentation.h"

#include "core/localization/LuneLocalization.h"
#include "testsupport/shell/FakeUpdaterBackend.h"

#include <gtest/gtest.h>

namespace ferrolune::appUpdatePresentationTest {
namespace {

using namespace Qt::StringLiterals;
using test::makeUpdater;

// Switches the language for one scope. The old selection is read in the initializer, before the
// body changes it, and comes back even when a failed assertion leaves the test early.
struct Language
{
    explicit Language(LuneLanguage language) : previous(LuneLocalization::shared().selection())
    {
        LuneLocalization::shared().setSelection(language);
    }
    ~Language() { LuneLocalization::shared().setSelection(previous); }
    LuneLanguage previous;
};

TEST(AppUpdatePresentationTest, ShowsWhatEachControllerStateAllows)
{
    AppUpdateController disabled(QVariantMap(), std::nullopt, std::make_unique<NullUpdaterBackend>());
    auto invalid = makeUpdater(QVariantMap());
    auto unavailable = makeUpdater();
    // The backend must be told to fail before start(), which is the call that meets the failure.
    unavailable.backend->startSucceeds = false;
    unavailable.controller->start();
    auto running = makeUpdater();
    running.controller->start();

    // Configured and error vary independently: "unavailable" is configured yet in error, while
    // "disabled" is unconfigured without being an error.
    const struct
    {
        const char* name;
        AppUpdateController* controller;
        bool configured;
        bool canCheck;
        bool error;
    } cases[] = {
        {"disabled", &disabled, false, false, false},
        {"invalid", invalid.controller.get(), false, false, true},
        {"unavailable", unavailable.controller.get(), true, false, true},
        {"running", running.controller.get(), true, true, false},
    };
    for (const auto& c : cases) {
        AppUpdatePresentation presentation;
        presentation.setUpdater(c.controller);
        EXPECT_EQ(presentation.isConfigured(), c.configured) << c.name;
        EXPECT_EQ(presentation.canCheck(), c.canCheck) << c.name;
        EXPECT_EQ(presentation.hasError(), c.error) << c.name;
        // The text must be empty exactly when there is no error, so the flag and the message
        // cannot disagree.
        EXPECT_EQ(presentation.errorText().isEmpty(), !c.error) << c.name;
        EXPECT_FALSE(presentation.updateAvailable()) << c.name;
    }
}

TEST(AppUpdatePresentationTest, LanguageSwitchRerendersTheStoredError)
{
    // The scope also undoes the switch to English made further down.
    Language chinese(LuneLanguage::simplifiedChinese);
    auto invalid = makeUpdater(QVariantMap());
    AppUpdatePresentation presentation;
    presentation.setUpdater(invalid.controller.get());
    EXPECT_EQ(presentation.errorText(), AppUpdateController::invalidConfigurationMessage);

    int changes = 0;
    QObject::connect(&presentation, &AppUpdatePresentation::textsChanged, [&] { ++changes; });
    LuneLocalization::shared().setSelection(LuneLanguage::english);
    // The number of signals is left open; at least one is needed for bound views to read the texts
    // again. The controller itself is not touched.
    EXPECT_GT(changes, 0);
    EXPECT_EQ(
        presentation.errorText(),
        u"Update configuration could not be verified. Get the complete installer from the official website."_s);
    // Texts are looked up by their Chinese wording, which serves as the key.
    EXPECT_EQ(presentation.text(u"检查更新…"_s), u"Check for Updates…"_s);
}

TEST(AppUpdatePresentationTest, ReminderAndButtonsFollowTheController)
{
    auto running = makeUpdater();
    running.controller->start();
    AppUpdatePresentation presentation;
    presentation.setUpdater(running.controller.get());
    int changes = 0;
    QObject::connect(&presentation, &AppUpdatePresentation::stateChanged, [&] { ++changes; });

    running.controller->willShowUpdate(false);
    EXPECT_TRUE(presentation.updateAvailable());
    // Checking stays possible while the reminder is showing, and one request reaches the backend
    // once.
    presentation.checkForUpdates();
    EXPECT_EQ(running.backend->checks, 1);
    running.controller->userAttendedToUpdate();
    EXPECT_FALSE(presentation.updateAvailable());
    // One change for the reminder appearing and one for it going away; further signals are
    // allowed.
    EXPECT_GE(changes, 2);

    presentation.setAutomaticallyChecks(true);
    EXPECT_TRUE(presentation.automaticallyChecks());
}

} // namespace
} // namespace ferrolune::appUpdatePresentationTest
