/*
 * Switches the terminal workspaces feature off and on through the settings and reads the status
 * text of a page bound to the real feature services. SetUp() replaces the recorded services and
 * launches the delegate; each test then goes through setWorkspaces().
 */
#include "DelegateFixture.h"
#include "app/shell/LuneFeatureServices.h"
#include "app/tools/LuneSavedViewsPage.h"

namespace ferrolune::test::workspaceSwitchTest {
namespace {

using namespace Qt::StringLiterals;

// Terminal workspaces switched off and on again through the settings, over the real feature
// services and the page the workbench shows.
class WorkspaceSwitch : public DelegateFixture
{
protected:
    void SetUp() override
    {
        // Must be set before makeDelegate(), which builds the delegate with these services.
        adjustShellServices = [this](ShellServices& services) {
            auto owned = std::make_unique<LuneFeatureServices>(
                nullptr, std::make_unique<LunePopoutWindows>([] { return true; },
                                                             [](const AgentSession&) { return nullptr; }));
            // Kept as a plain pointer because ownership moves to the shell services on the next
            // line.
            features = owned.get();
            services.featureServices = std::move(owned);
        };
        makeDelegate();
        ASSERT_EQ(delegate->applicationDidFinishLaunching(), std::nullopt);
        ASSERT_NE(features->views(), nullptr);
    }

    void setWorkspaces(bool on)
    {
        // Touches this one feature and leaves the others in the set as they were.
        settings.update([on](LuneUIConfiguration& configuration) {
            if (on)
                configuration.enabled.insert(LuneFeature::views);
            else
                configuration.enabled.erase(LuneFeature::views);
        });
        settle();
    }

    LuneFeatureServices* features = nullptr;
};

TEST_F(WorkspaceSwitch, TheCancellationNoteGoesWhenTheFeatureIsBack)
{
    // The same page lives through both switches, so its text has to follow the services.
    LuneSavedViewsPage page(*features->views());
    EXPECT_EQ(page.statusText(), QString());

    setWorkspaces(false);
    EXPECT_EQ(page.statusText(), u"已取消后续打开。已经交给终端的窗口请在终端中关闭。"_s);
    // Another setting while the feature stays off keeps the note.
    settings.update([](LuneUIConfiguration& configuration) { configuration.hoverEnabled = false; });
    settle();
    EXPECT_FALSE(page.statusText().isEmpty());

    setWorkspaces(true);
    EXPECT_EQ(page.statusText(), QString());
}

} // namespace
} // namespace ferrolune::test::workspaceSwitchTest
