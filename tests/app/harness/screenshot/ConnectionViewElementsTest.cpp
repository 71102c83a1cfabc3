#include "tests/app/harness/model/ConnectionFormFixture.h"
#include "tests/testsupport/panel/OffscreenScene.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

// The view in a window that is never shown: enough for bindings and clicks.
class View
{
public:
    explicit View(DeepSeekHarnessConnectionForm& form)
    {
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        component.setData("import Ferrolune.Harness\nDeepSeekHarnessServiceConnectionView { width: 480 }",
                          QUrl(u"qrc:/view.qml"_s));
        root.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{u"form"_s, QVariant::fromValue(static_cast<QObject*>(&form))}})));
        if (!root)
            ADD_FAILURE() << component.errorString().toStdString();
        else
            root->setParentItem(window.contentItem());
    }

    QQuickItem* named(const char* name) const
    {
        auto* item = root ? root->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(item, nullptr) << name;
        return item;
    }
    bool shows(const char* name) const
    {
        const QQuickItem* item = named(name);
        return item && item->isVisible();
    }
    bool active(const char* name) const
    {
        const QQuickItem* item = named(name);
        return item && item->isVisible() && item->isEnabled();
    }
    QQuickItem* item() const { return root.get(); }
    // Inside a collapsed group an item is hidden but keeps its own enabled rule.
    bool enabled(const char* name) const
    {
        const QQuickItem* item = named(name);
        return item && item->isEnabled();
    }
    // Whether some text item shows exactly `text`.
    bool showsText(const QString& text) const
    {
        for (const QQuickItem* item : root->findChildren<QQuickItem*>())
            if (item->property("text").toString() == text && item->isVisible())
                return true;
        return false;
    }

private:
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
};

TEST(ConnectionViewElementsTest, elementsAndDisabledRulesFollowTheController)
{
    struct Case
    {
        const char* name;
        State state;
        bool saveFails;
        bool entry;
        bool remember;
        bool rememberEnabled;
        bool balance;
        bool rememberedNote;
        bool processing;
        bool clearEnabled;
    };
    for (const Case& each : {
             Case{"off", State::off, false, true, false, false, false, false, false, true},
             Case{"not remembered", State::connected, true, false, true, true, true, false, false, true},
             Case{"remembered", State::remembered, false, false, false, false, true, true, false, true},
             Case{"token rejected", State::rejected, false, true, false, false, false, false, false, true},
             Case{"remembering", State::busy, false, false, true, false, true, false, true, false},
             Case{"entering a new address", State::editing, false, true, false, false, true, true, false,
                  true},
             Case{"restore failed", State::restoreFailed, false, true, false, false, false, false, false,
                  true},
             Case{"forget failed", State::forgetFailed, false, true, false, false, false, false, false, true},
         }) {
        SCOPED_TRACE(each.name);
        ensureGuiApplication();
        Form fixture;
        View view(fixture.form);
        fixture.reach(each.state, each.saveFails);
        EXPECT_EQ(view.shows("addressEntry"), each.entry);
        EXPECT_EQ(view.shows("rememberButton"), each.remember);
        EXPECT_EQ(view.active("rememberButton"), each.rememberEnabled);
        EXPECT_EQ(view.shows("balanceGroup"), each.balance);
        EXPECT_EQ(view.showsText(u"已记住此连接，无需重复粘贴。"_s), each.rememberedNote);
        EXPECT_EQ(view.showsText(u"正在处理已保存的连接…"_s), each.processing);
        EXPECT_EQ(view.enabled("clearSavedButton"), each.clearEnabled);
        EXPECT_EQ(view.active("restoreButton"), each.state == State::restoreFailed);
        EXPECT_EQ(view.active("retryForgetButton"), each.state == State::forgetFailed);
        // Failures are shown verbatim.
        for (const auto& error : {fixture.controller.error(), fixture.controller.credentialError()}) {
            if (error) {
                EXPECT_TRUE(view.showsText(*error));
            }
        }
        EXPECT_EQ(fixture.controller.credentialError().has_value(),
                  each.saveFails || each.state == State::restoreFailed || each.state == State::forgetFailed);
    }
}

TEST(ConnectionViewElementsTest, typingAndClickingGoThroughTheForm)
{
    ensureGuiApplication();
    Form fixture;
    fixture.controller.configure(true);
    int directoryRequests = 0;
    QObject::connect(&fixture.form, &DeepSeekHarnessConnectionForm::enableDirectoryRequested,
                     [&] { ++directoryRequests; });
    View view(fixture.form);
    QQuickItem* field = view.named("launchField");
    QQuickItem* connect = view.named("connectButton");
    ASSERT_TRUE(field && connect);
    EXPECT_EQ(field->property("echoMode").toInt(), 2) << "the typed URL is not shown";
    EXPECT_FALSE(connect->isEnabled());

    fixture.form.setLaunchURL(u"   "_s);
    EXPECT_TRUE(connect->isEnabled()) << "a text of spaces is not empty";
    fixture.form.setLaunchURL(launchURL);
    QMetaObject::invokeMethod(connect, "clicked");
    Form::settle();
    EXPECT_TRUE(fixture.controller.connected());
    EXPECT_EQ(directoryRequests, 1);
    EXPECT_TRUE(field->property("text").toString().isEmpty());
    EXPECT_FALSE(view.shows("addressEntry"));

    // Leaving and reopening the card forgets a pasted URL.
    fixture.form.updateAddress();
    fixture.form.setLaunchURL(launchURL);
    view.item()->setVisible(false);
    view.item()->setVisible(true);
    EXPECT_TRUE(fixture.form.launchURL().isEmpty());
    EXPECT_FALSE(view.shows("addressEntry"));
}

TEST(ConnectionViewElementsTest, credentialButtonsAskTheKeyringOnTheUsersBehalf)
{
    struct Case
    {
        State state;
        bool saveFails;
        const char* button;
        QString call;
    };
    for (const Case& each : {
             Case{State::restoreFailed, false, "restoreButton", u"load user"_s},
             Case{State::connected, true, "rememberButton", u"save user"_s},
             Case{State::forgetFailed, false, "retryForgetButton", u"clear user"_s},
             Case{State::remembered, false, "clearSavedButton", u"clear user"_s},
         }) {
        SCOPED_TRACE(each.button);
        ensureGuiApplication();
        Form fixture;
        View view(fixture.form);
        fixture.reach(each.state, each.saveFails);
        const qsizetype before = fixture.vault->calls().size();
        QQuickItem* button = view.named(each.button);
        ASSERT_NE(button, nullptr);
        QMetaObject::invokeMethod(button, "clicked");
        Form::settle();
        EXPECT_EQ(fixture.vault->calls().mid(before), QStringList{each.call});
    }
}

} // namespace
