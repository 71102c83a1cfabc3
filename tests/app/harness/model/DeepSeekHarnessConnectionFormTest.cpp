#include "app/harness/DeepSeekHarnessConnectionForm.h"

#include "ConnectionFormFixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace ferrolune {
namespace {

using test::Form;
using test::launchURL;
using test::State;

TEST(DeepSeekHarnessConnectionFormTest, elementsFollowTheControllerState)
{
    struct Case
    {
        const char* name;
        State state;
        bool saveFails;
        bool addressEntry;
        bool updateAddress;
        bool canConnectWhenTyped;
        QString connectTitle;
        QString status;
        QString details;
    };
    const QString first = u"连接并记住"_s;
    const QString again = u"更新并记住连接"_s;
    const QString details = u"实时状态与详情"_s;
    for (const Case& each : {
             Case{"off", State::off, false, true, false, true, first, u"实时状态：未连接"_s,
                  u"连接实时状态"_s},
             Case{"not remembered", State::connected, true, false, true, true, again, u"实时状态：已连接"_s,
                  details},
             Case{"remembered", State::remembered, false, false, true, true, again, u"实时状态：已连接"_s,
                  details},
             Case{"token rejected", State::rejected, false, true, false, true, again,
                  u"实时状态：请更新启动网址"_s, details},
             Case{"remembering", State::busy, false, false, true, false, again, u"实时状态：已连接"_s,
                  details},
             Case{"entering a new address", State::editing, false, true, true, true, again,
                  u"实时状态：已连接"_s, details},
             Case{"restore failed", State::restoreFailed, false, true, false, true, first,
                  u"实时状态：未连接"_s, u"连接实时状态"_s},
             Case{"forget failed", State::forgetFailed, false, true, false, true, first,
                  u"实时状态：未连接"_s, u"连接实时状态"_s},
         }) {
        SCOPED_TRACE(each.name);
        Form fixture;
        fixture.reach(each.state, each.saveFails);
        const auto& form = fixture.form;
        EXPECT_EQ(form.showsAddressEntry(), each.addressEntry);
        EXPECT_EQ(form.canUpdateAddress(), each.updateAddress);
        EXPECT_EQ(form.connectTitle(), each.connectTitle);
        EXPECT_EQ(form.statusText(), each.status);
        EXPECT_EQ(form.detailsButtonTitle(), each.details);
        EXPECT_FALSE(form.canConnect()) << "nothing typed";
        fixture.form.setLaunchURL(launchURL);
        EXPECT_EQ(form.canConnect(), each.canConnectWhenTyped);
        EXPECT_EQ(fixture.controller.credentialSaved(),
                  each.state == State::remembered || each.state == State::editing);
        EXPECT_EQ(fixture.controller.credentialBusy(), each.state == State::busy);
    }
}

TEST(DeepSeekHarnessConnectionFormTest, typedTextCountsExactlyAsTyped)
{
    struct Case
    {
        QString typed;
        bool canConnect;
    };
    // The controller explains why it refuses a text of spaces; the button does not hide it.
    for (const Case& each : {Case{u""_s, false}, Case{u" "_s, true}, Case{u"   \t"_s, true},
                             Case{u"  "_s + launchURL + u"  "_s, true}, Case{launchURL, true}}) {
        Form fixture;
        fixture.form.setLaunchURL(each.typed);
        EXPECT_EQ(fixture.form.canConnect(), each.canConnect) << '"' << each.typed.toStdString() << '"';
    }
    DeepSeekHarnessConnectionForm alone;
    alone.setLaunchURL(launchURL);
    EXPECT_FALSE(alone.canConnect()) << "no store to connect through";
}

TEST(DeepSeekHarnessConnectionFormTest, connectSwitchesTheDirectoryOnOnceAndOnlyOnSuccess)
{
    struct Case
    {
        const char* name;
        QString typed;
        bool directoryEnabled;
        bool connects;
        int directoryRequests;
    };
    for (const Case& each : {
             Case{"directory off", launchURL, false, true, 1},
             Case{"directory already on", launchURL, true, true, 0},
             Case{"refused URL", u"https://example.com/?token=t"_s, false, false, 0},
             Case{"spaces only", u"   "_s, false, false, 0},
         }) {
        SCOPED_TRACE(each.name);
        Form fixture;
        fixture.controller.configure(true);
        auto& form = fixture.form;
        form.setProperty("directoryEnabled", each.directoryEnabled);
        QSignalSpy requests(&form, &DeepSeekHarnessConnectionForm::enableDirectoryRequested);
        form.updateAddress();
        form.setLaunchURL(each.typed);
        form.submit();
        form.submit(); // a second click after success has nothing left to send
        Form::settle();
        EXPECT_EQ(requests.count(), each.directoryRequests);
        EXPECT_EQ(fixture.controller.connected(), each.connects);
        // A refused URL stays in the field so that it can be corrected.
        EXPECT_EQ(form.launchURL(), each.connects ? QString() : each.typed);
        EXPECT_EQ(form.editingAddress(), !each.connects);
        EXPECT_EQ(fixture.controller.error().has_value(), !each.connects);
    }
}

TEST(DeepSeekHarnessConnectionFormTest, showingAndClearingForgetWhatWasTyped)
{
    Form fixture;
    fixture.reach(State::remembered);
    auto& form = fixture.form;
    ASSERT_TRUE(fixture.controller.credentialSaved());

    form.updateAddress();
    form.setLaunchURL(launchURL);
    form.reset();
    EXPECT_TRUE(form.launchURL().isEmpty());
    EXPECT_FALSE(form.showsAddressEntry());

    form.updateAddress();
    form.setLaunchURL(launchURL);
    form.clearSavedConnection();
    Form::settle();
    EXPECT_TRUE(form.launchURL().isEmpty());
    EXPECT_FALSE(form.editingAddress());
    EXPECT_FALSE(fixture.controller.enabled());
    EXPECT_FALSE(fixture.controller.credentialSaved());
    EXPECT_TRUE(fixture.vault->calls().contains(u"clear user"_s));
    EXPECT_TRUE(form.showsAddressEntry());
    EXPECT_EQ(form.connectTitle(), u"连接并记住"_s);
}

} // namespace
} // namespace ferrolune
