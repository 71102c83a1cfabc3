#include "tests/core/model/SharedLanguage.h"
#include "tests/testsupport/panel/FakePanelStore.h"
#include "tests/testsupport/panel/OffscreenScene.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace panelHeaderAccessibilityTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

// The opened panel on its own.
const QByteArray scene = R"(
import QtQuick
import Ferrolune.Panel

CompactPanelView {
    id: view
    required property var store
    width: 680
    height: 640
    model: CompactPanelModel {
        store: view.store
        cameraWidth: 180
        phase: LuneCompactPhase.Expanded
    }
}
)";

// The name of every button under `face` that assistive technology lists, hidden ones included:
// a reader's tree holds them, marked invisible.
void collect(QAccessibleInterface* face, QStringList& found)
{
    if (!face)
        return;
    if (face->role() == QAccessible::Button)
        found << face->text(QAccessible::Name);
    for (int index = 0; index < face->childCount(); ++index)
        collect(face->child(index), found);
}

// With running tasks but no quota to show, the header offers no quota chip: a screen reader
// meets no button without a name, the hidden chip's " " included, in either language.
TEST(PanelHeaderAccessibility, NoButtonIsNamedByBlanksAlone)
{
    ensureGuiApplication();
    for (const LuneLanguage language : {LuneLanguage::simplifiedChinese, LuneLanguage::english}) {
        SharedLanguage shared(language);
        FakePanelStore store;
        store.setDemo(false);
        store.useRunningTasks({u"gemini-cli"_s, u"qwen-code"_s});
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        component.setData(scene, QUrl(u"qrc:/scene.qml"_s));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        std::unique_ptr<QObject> root(component.createWithInitialProperties(
            {{u"store"_s, QVariant::fromValue(static_cast<QObject*>(&store))}}));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        QQuickWindow window;
        window.resize(720, 720);
        auto* panel = qobject_cast<QQuickItem*>(root.get());
        panel->setParentItem(window.contentItem());
        window.show();
        QCoreApplication::processEvents();
        auto* chip = panel->findChild<QQuickItem*>(u"headerChip"_s);
        ASSERT_NE(chip, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([chip] { return !chip->isVisible(); }, 5000))
            << "the chip shows without a quota";

        QAccessible::setActive(true);
        QStringList names;
        collect(QAccessible::queryAccessibleInterface(&window), names);
        EXPECT_FALSE(names.isEmpty());
        for (const QString& name : names)
            EXPECT_FALSE(name.trimmed().isEmpty()) << '"' << name.toStdString() << '"';
    }
}

} // namespace

} // namespace panelHeaderAccessibilityTest
