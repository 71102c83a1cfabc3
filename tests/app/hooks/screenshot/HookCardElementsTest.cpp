// The card and its change preview in a live window: which controls show, and what Return and
// Escape do.
#include "tests/core/model/SharedLanguage.h"
#include "tests/testsupport/panel/OffscreenScene.h"
#include "tests/testsupport/workbench/FakeWorkbenchStore.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

class CardWindow
{
public:
    // The application must exist before the engine: tests call ensureGuiApplication first.
    CardWindow(FakeWorkbenchStore& store, const QString& provider)
    {
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        component.setData("import Ferrolune.Hooks\nOfficialHookConnectionView { width: 480 }",
                          QUrl(u"qrc:/card.qml"_s));
        root.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{u"store"_s, QVariant::fromValue(static_cast<QObject*>(&store))}, {u"provider"_s, provider}})));
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        window.resize(900, 800);
        root->setParentItem(window.contentItem());
        window.show();
        window.requestActivate();
        QCoreApplication::processEvents();
    }

    QQuickItem* named(const char* name) const
    {
        // The card's own items, and the sheet's, which live in the window's overlay.
        for (QObject* top :
             {static_cast<QObject*>(root.get()), static_cast<QObject*>(window.contentItem())}) {
            for (QObject* object : top->findChildren<QObject*>(QString::fromLatin1(name)))
                if (auto* item = qobject_cast<QQuickItem*>(object))
                    return item;
        }
        ADD_FAILURE() << name;
        return nullptr;
    }
    bool shows(const char* name) const
    {
        const QQuickItem* item = named(name);
        return item && item->isVisible();
    }
    void key(Qt::Key key)
    {
        QTest::keyClick(&window, key);
        QCoreApplication::processEvents();
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
};

TEST(HookCardElements, OnlyClaudeCodesCardHasTheQuotaToggle)
{
    ensureGuiApplication();
    const SharedLanguage chinese(LuneLanguage::simplifiedChinese);
    FakeWorkbenchStore store;
    for (const auto provider : allCases<AgentHookProvider>()) {
        const QString name = QString::fromLatin1(rawValue(provider));
        CardWindow card(store, name);
        EXPECT_EQ(card.shows("quotaToggle"), provider == AgentHookProvider::claude) << name.toStdString();
        EXPECT_FALSE(card.shows("pauseButton")) << name.toStdString();
    }
}

TEST(HookCardElements, ReturnConfirmsOnlyWithConsentAndEscapeWaitsWhileBusy)
{
    ensureGuiApplication();
    const SharedLanguage chinese(LuneLanguage::simplifiedChinese);
    FakeWorkbenchStore store;
    store.next.hooks.pendingPlan = WorkbenchHookPlan{.id = u"p"_s,
                                                     .provider = AgentHookProvider::cursor,
                                                     .operation = AgentConfigOperation::enable,
                                                     .targetPath = u"/h/.cursor/hooks.json"_s,
                                                     .preview = u"{}"_s,
                                                     .warnings = {},
                                                     .hasChanges = true,
                                                     .requiresAction = true};
    CardWindow card(store, u"cursor"_s);
    ASSERT_TRUE(card.shows("confirmButton"));
    EXPECT_FALSE(card.named("confirmButton")->isEnabled());
    card.key(Qt::Key_Return);
    EXPECT_TRUE(store.calls.isEmpty());

    store.next.hooks.busy = true;
    store.publish();
    card.key(Qt::Key_Escape);
    EXPECT_TRUE(store.calls.isEmpty());
    EXPECT_FALSE(card.named("cancelButton")->isEnabled());

    store.next.hooks.busy = false;
    store.publish();
    card.named("consent")->setProperty("checked", true);
    QMetaObject::invokeMethod(card.named("consent"), "toggled");
    EXPECT_TRUE(card.named("confirmButton")->isEnabled());
    card.key(Qt::Key_Return);
    EXPECT_EQ(store.calls, (QList<WorkbenchCall>{{WorkbenchIntent::applyHookPlan, {true}}}));
    card.key(Qt::Key_Escape);
    EXPECT_EQ(store.calls.last(), (WorkbenchCall{WorkbenchIntent::cancelHookPreview}));
}

} // namespace
