// The card and its change preview in a live window: which controls show, and what Return and
// Escape do.
#include "tests/core/model/SharedLanguage.h"
#include "tests/testsupport/panel/OffscreenScene.h"
#include "tests/testsupport/workbench/FakeWorkbenchStore.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

// Loads one provider's card from inline QML into a real window and finds its controls by object
// name. The store is borrowed, so it must outlive the card.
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
        // The store and provider are handed over as initial properties, so they are set before the
        // card's bindings are first evaluated.
        root.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{u"store"_s, QVariant::fromValue(static_cast<QObject*>(&store))}, {u"provider"_s, provider}})));
        // A constructor cannot use the ASSERT macros, since they return a value-less result from a
        // void function; the QML errors are recorded as a plain failure instead.
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        window.resize(900, 800);
        // This sets only the visual parent. Ownership stays with `root`, and the card does not
        // become a QObject child of the content item, which is why lookups search both trees.
        root->setParentItem(window.contentItem());
        window.show();
        // Key handling depends on the window being active, so activation is requested and the
        // pending events are run before a test sends its first key.
        window.requestActivate();
        QCoreApplication::processEvents();
    }

    QQuickItem* named(const char* name) const
    {
        // The card's own items, and the sheet's, which live in the window's overlay.
        for (QObject* top :
             {static_cast<QObject*>(root.get()), static_cast<QObject*>(window.contentItem())}) {
            // Takes the first match that is a visual item and passes over other objects of the
            // same name. A name found in neither tree fails the test and yields null.
            for (QObject* object : top->findChildren<QObject*>(QString::fromLatin1(name)))
                if (auto* item = qobject_cast<QQuickItem*>(object))
                    return item;
        }
        ADD_FAILURE() << name;
        return nullptr;
    }
    // Visibility here includes the ancestors, so a control inside a hidden parent does not show.
    // The control must exist even when the answer expected is false, because a missing one is
    // recorded as a failure by named().
    bool shows(const char* name) const
    {
        const QQuickItem* item = named(name);
        return item && item->isVisible();
    }
    // The key goes to the window rather than to a control, so focus and shortcuts decide who gets
    // it, as with a real keyboard.
    void key(Qt::Key key)
    {
        QTest::keyClick(&window, key);
        QCoreApplication::processEvents();
    }

    // Members are destroyed in reverse order: the card first, then the window, and the engine
    // last, since the card's bindings need it for as long as they live.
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
        // A fresh card per provider, with the store left in its initial state throughout.
        CardWindow card(store, name);
        EXPECT_EQ(card.shows("quotaToggle"), provider == AgentHookProvider::claude) << name.toStdString();
        // The pause button has to be present but hidden for each provider.
        EXPECT_FALSE(card.shows("pauseButton")) << name.toStdString();
    }
}

TEST(HookCardElements, ReturnConfirmsOnlyWithConsentAndEscapeWaitsWhileBusy)
{
    ensureGuiApplication();
    const SharedLanguage chinese(LuneLanguage::simplifiedChinese);
    FakeWorkbenchStore store;
    // Staged before the card is created, so the sheet is already up in its first state. Later
    // changes are made while the card is live and need publish() to reach it.
    store.next.page<HookIntents>().pendingPlan = HookIntents::Plan{.id = u"p"_s,
                                                                   .provider = AgentHookProvider::cursor,
                                                                   .operation = AgentConfigOperation::enable,
                                                                   .targetPath = u"/h/.cursor/hooks.json"_s,
                                                                   .preview = u"{}"_s,
                                                                   .warnings = {},
                                                                   .hasChanges = true,
                                                                   .requiresAction = true};
    CardWindow card(store, u"cursor"_s);
    // Proves the sheet is open; without this, the empty call list after Return could simply mean
    // that no sheet was there to answer.
    ASSERT_TRUE(card.shows("confirmButton"));
    EXPECT_FALSE(card.named("confirmButton")->isEnabled());
    card.key(Qt::Key_Return);
    EXPECT_TRUE(store.calls.isEmpty());

    // Consent is still missing here, so this step concerns Escape alone: while busy, it must not
    // send a cancel, and the cancel button is disabled to match.
    store.next.page<HookIntents>().busy = true;
    store.publish();
    card.key(Qt::Key_Escape);
    EXPECT_TRUE(store.calls.isEmpty());
    EXPECT_FALSE(card.named("cancelButton")->isEnabled());

    store.next.page<HookIntents>().busy = false;
    store.publish();
    // Setting `checked` from code does not raise `toggled`, which Qt Quick Controls emits for a
    // user's own action. It is invoked by hand so that a handler attached to it runs as it would
    // after a click.
    card.named("consent")->setProperty("checked", true);
    QMetaObject::invokeMethod(card.named("consent"), "toggled");
    EXPECT_TRUE(card.named("confirmButton")->isEnabled());
    card.key(Qt::Key_Return);
    // The whole list is compared, so Return must have sent exactly one call, carrying the consent
    // as true, and the earlier key presses none.
    EXPECT_EQ(store.calls, (QList<WorkbenchCall>{{WorkbenchIntent::applyHookPlan, {true}}}));
    card.key(Qt::Key_Escape);
    // Only the last call is checked, as the list already holds the confirmation.
    EXPECT_EQ(store.calls.last(), (WorkbenchCall{WorkbenchIntent::cancelHookPreview}));
}

// Claude Code's plan lists one entry per event, each with a command line longer than the box is
// wide: the wheel over the box moves the box, not the sheet, and brings every entry into view
// whole, with a scroll bar showing throughout.
TEST(HookCardElements, EveryPreviewEntryCanBeRead)
{
    ensureGuiApplication();
    const SharedLanguage chinese(LuneLanguage::simplifiedChinese);
    const QStringList events{u"SessionStart"_s, u"UserPromptSubmit"_s, u"PreToolUse"_s,
                             u"PostToolUse"_s,  u"Notification"_s,     u"Stop"_s,
                             u"SubagentStop"_s, u"PreCompact"_s,       u"SessionEnd"_s};
    QStringList entries;
    // arg() fills both places marked %1, so "Stop" appears as the event's value and again after
    // --event in the command. The reading loop below relies on that second place to find the
    // entry.
    for (const QString& event : events)
        entries
            << uR"(    {"event": "%1", "command": "'/home/someone/.local/share/Ferrolune/official-hooks/bin/)"
               uR"(ferrolune-hook' --root '/home/someone/.local/share/Ferrolune/official-hooks' --provider )"
               uR"(claude --event %1 --generation 6F9619FF-8B86-4011-B42D-00C04FC964FF"})"_s.arg(event);
    FakeWorkbenchStore store;
    store.next.page<HookIntents>().pendingPlan =
        HookIntents::Plan{.id = u"p"_s,
                          .provider = AgentHookProvider::claude,
                          .operation = AgentConfigOperation::enable,
                          .targetPath = u"/h/.claude/settings.json"_s,
                          .preview = u"{\n  \"hooks\": [\n"_s + entries.join(u",\n"_s) + u"\n  ]\n}"_s,
                          .warnings = {},
                          .hasChanges = true,
                          .requiresAction = true};
    CardWindow card(store, u"claude"_s);
    QQuickItem* box = card.named("previewBox");
    QQuickItem* text = card.named("previewText");
    QQuickItem* bar = card.named("previewScrollBar");
    // The scroller's inner content item carries the scroll position, so that is what gets watched
    // for unwanted movement.
    QObject* sheet = card.named("sheetScroller")->property("contentItem").value<QObject*>();
    ASSERT_TRUE(box && text && bar && sheet);
    // The sheet may need some time to open and lay out, and the geometry read below means nothing
    // before the box has a width.
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->isVisible() && box->width() > 0; }, 5000));

    // Nothing runs past the right edge.
    EXPECT_LE(text->property("contentWidth").toDouble(), box->width());
    EXPECT_LE(box->property("contentWidth").toDouble(), box->width());
    const double sheetY = sheet->property("contentY").toDouble();
    // Scene coordinates, as the wheel event is delivered to the window and must land in the middle
    // of the box.
    const QPointF centre = box->mapToScene(QPointF(box->width() / 2, box->height() / 2));
    // Read back from the text item, so that the character positions computed below match the text
    // it actually lays out.
    const QString preview = text->property("text").toString();
    QSet<QString> seen;
    // Each turn notes which entries are wholly in view, then scrolls one notch. The limit of 200
    // only stops a box that never reports its end.
    for (int turn = 0; turn < 200; ++turn) {
        const double top = box->property("contentY").toDouble();
        for (const QString& event : events) {
            // The event name alone would first match the "event" value; with "--event " in front
            // it finds the command. No listed name is the start of another, so a search cannot
            // land on the wrong entry.
            const auto at = static_cast<int>(preview.indexOf(u"--event "_s + event));
            QRectF start;
            QRectF end;
            // Searching backwards from the command finds the entry's opening brace; searching
            // forwards from it finds the quote that closes the command.
            QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, start),
                                      Q_ARG(int, static_cast<int>(preview.lastIndexOf(u'{', at))));
            QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, end),
                                      Q_ARG(int, static_cast<int>(preview.indexOf(u'"', at))));
            // Whole, from its brace to the end of its command line, across and down.
            const double left = box->property("contentX").toDouble();
            // For example, with the box scrolled to 100 and 200 high, an entry spanning 120 to 290
            // counts, while one ending at 310 has to wait for a later turn.
            if (start.top() >= top && end.bottom() <= top + box->height() && start.left() >= left &&
                end.right() <= left + box->width())
                seen.insert(event);
        }
        // A size below 1 means the bar reports more content than fits. This is checked before
        // leaving the loop, so the last position is covered too.
        EXPECT_TRUE(bar->isVisible() && bar->opacity() > 0 && bar->property("size").toDouble() < 1) << turn;
        // Leaves only after the entries at the bottom have been measured, and before another
        // notch, which could not move the box and would fail the wait.
        if (box->property("atYEnd").toBool())
            break;
        // An angle of -120 is one notch downwards; the pixel delta stays empty, as from an
        // ordinary mouse wheel.
        QWheelEvent wheel(centre, card.window.mapToGlobal(centre), {}, QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // A notch each half second, as a hand turns it.
        wheel.setTimestamp(static_cast<quint64>(1000 + 500 * turn));
        QCoreApplication::sendEvent(&card.window, &wheel);
        // The wheel flicks: wait until the box has come to rest further down.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return box->property("contentY").toDouble() > top && !box->property("moving").toBool(); },
            5000))
            << "the box stood still under the wheel at turn " << turn << "; the sheet is at "
            << sheet->property("contentY").toDouble();
    }
    // Tells a box that reached its end from one that merely used up the 200 turns.
    EXPECT_TRUE(box->property("atYEnd").toBool());
    EXPECT_EQ(sheet->property("contentY").toDouble(), sheetY) << "the sheet moved under the box";
    // A set, because an entry can be in view on several turns yet must count once. On failure the
    // message lists the events that were seen.
    EXPECT_EQ(seen.size(), events.size()) << QStringList(seen.begin(), seen.end()).join(u' ').toStdString();
}

} // namespace
