// The six hook cards, the change preview and the quota card rendered offscreen in both
// languages and both appearances, kept as PNGs for a person to look at.
#include "app/design/AppearanceRoot.h"
#include "core/hooks/AgentConfigIntegration.h"
#include "tests/core/hooks/RelayStub.h"
#include "tests/core/model/SharedLanguage.h"
#include "tests/testsupport/panel/OffscreenScene.h"
#include "tests/testsupport/workbench/FakeWorkbenchStore.h"
#include "testsupport/BuildPaths.h"
#include "testsupport/TemporaryDirectory.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

// Statically linked QML modules have to be named here to be part of the executable. The scenes
// below import Ferrolune.Design and Ferrolune.Hooks as text that is read when the test runs, so a
// missing module shows as a scene that fails to load and not as a build error.
Q_IMPORT_QML_PLUGIN(Ferrolune_HooksPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_WorkbenchPlugin)

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

// The bare list the walk uses while the connections page is not there: the six cards.
const QByteArray cards = R"(
import QtQuick
import Ferrolune.Design
import Ferrolune.Hooks

Rectangle {
    id: root
    required property var store
    color: LuneTheme.background
    Grid {
        x: 16
        y: 16
        columns: 3
        spacing: 12
        Repeater {
            model: ["claude", "cursor", "qwen", "qoder", "kimi", "codebuddy"]
            OfficialHookConnectionView {
                required property string modelData
                width: 420
                store: root.store
                provider: modelData
            }
        }
    }
}
)";

// The quota card alone. It starts at 16 and is 488 wide, so the 520 wide picture keeps a margin of
// 16 on both sides (16 + 488 + 16).
const QByteArray quota = R"(
import QtQuick
import Ferrolune.Design
import Ferrolune.Hooks

Rectangle {
    id: root
    required property var store
    color: LuneTheme.background
    OfficialHookQuotaSelectionView {
        x: 16
        y: 16
        width: 488
        store: root.store
    }
}
)";

// Builds one Claude observation with two windows, fiveHour fixed at 40 and spendLimit at `spend`.
// Whatever isn't a parameter is constant, so pictures from different runs can be compared; a
// session of std::nullopt gives an observation without one.
AgentHookQuotaObservation sample(const char* id, std::optional<std::string> session, double spend)
{
    return {
        id,
        AgentHookProvider::claude,
        "g",
        std::move(session),
        800'000'000,
        {{AgentHookRateWindow::Name::fiveHour, 40, 0}, {AgentHookRateWindow::Name::spendLimit, spend, 0}}};
}

// One pair of language and appearance, with the name that ends its PNG files.
struct Variant
{
    LuneLanguage language;
    bool dark;
    QString name;
};

// The test parameter is an index into this list, so its length has to agree with the range given
// to INSTANTIATE_TEST_SUITE_P at the end.
const QList<Variant> variants = {
    {LuneLanguage::simplifiedChinese, false, u"zh-light"_s},
    {LuneLanguage::simplifiedChinese, true, u"zh-dark"_s},
    {LuneLanguage::english, false, u"en-light"_s},
    {LuneLanguage::english, true, u"en-dark"_s},
};

// Writes below the build's binary directory, so the source tree stays untouched, and replaces the
// picture of an earlier run: "cards-en-dark" becomes screenshots/hooks-cards-en-dark.png.
void keep(const QImage& image, const QString& name)
{
    const QString directory = QString::fromStdString(test::binaryDirectory()) + u"/screenshots"_s;
    QDir().mkpath(directory);
    image.save(directory + u"/hooks-"_s + name + u".png"_s);
}

// Renders the scene and keeps the picture before the caller checks it, so a failed expectation
// still leaves a PNG to look at. The store goes in as a QObject pointer under the name `store`,
// which both scenes declare as a required property.
QImage shoot(const QByteArray& scene, FakeWorkbenchStore& store, QSize size, const QString& name)
{
    const QImage image =
        renderScene(scene, {{u"store"_s, QVariant::fromValue(static_cast<QObject*>(&store))}}, size);
    keep(image, name);
    return image;
}

// The cards in a window that stays, so that a test can read what the change preview shows.
class CardsWindow
{
public:
    // Does by hand what shoot() leaves to renderScene(), because the items must outlive the
    // picture for text() to search them. `store` is a required property, so it has to be given at
    // creation and can't be set afterwards.
    explicit CardsWindow(FakeWorkbenchStore& store)
    {
        m_engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&m_engine);
        // The URL names the in-memory scene: it is the base for relative addresses in it.
        component.setData(cards, QUrl(u"qrc:/scene.qml"_s));
        m_root.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{u"store"_s, QVariant::fromValue(static_cast<QObject*>(&store))}})));
        // A fatal assertion can't be used in a constructor, so the failure is recorded and the
        // constructor returns early. The window then stays empty and unshown, and the test is
        // already marked as failed.
        if (!m_root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        // Three columns of 420 with two gaps of 12, starting at 16, end at 1300, so 1320 holds the
        // grid without cutting a card.
        m_window.resize(1320, 900);
        // This sets the visual parent, which puts the scene into the window; ownership stays with
        // m_root.
        m_root->setParentItem(m_window.contentItem());
        m_root->setSize(QSizeF(1320, 900));
        m_window.show();
        // Work queued by the creation and by show() runs here, before a caller grabs the window or
        // reads a text.
        QCoreApplication::processEvents();
    }

    QImage grab() { return m_window.grabWindow(); }

    // The text the item named `name` shows, in the cards or in the sheet over them.
    QString text(const QString& name) const
    {
        // Walks the visual tree breadth first from the window's content item and not from m_root,
        // so that items placed beside the scene's root are found too. Where a name occurs twice,
        // the item nearer the top wins.
        QList<QQuickItem*> items{m_window.contentItem()};
        while (!items.isEmpty()) {
            QQuickItem* item = items.takeFirst();
            if (item->objectName() == name)
                return item->property("text").toString();
            items.append(item->childItems());
        }
        // The empty result lets the caller go on to its own comparison, with the missing name
        // already reported.
        ADD_FAILURE() << "no item named " << name.toStdString();
        return {};
    }

private:
    // Members are destroyed from the last to the first: the scene goes before the window that
    // shows it, and both before the engine that created the scene. Keep this order.
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_root;
};

// Runs each test once per entry of `variants`, with the language and the appearance set before the
// test body fills the store.
class HookScreenshots : public ::testing::TestWithParam<int>
{
protected:
    // The language is set in the initialiser list, so it is in place before m_store is
    // constructed. It is a member in order to last as long as the test.
    HookScreenshots() : m_language(variant().language)
    {
        ensureGuiApplication();
        AppearanceRoot::shared().setSystemDark(variant().dark);
    }
    // The appearance root is shared by the whole process, so it goes back to light for the tests
    // that follow a dark variant.
    ~HookScreenshots() override { AppearanceRoot::shared().setSystemDark(false); }

    static const Variant& variant() { return variants[GetParam()]; }

    SharedLanguage m_language;
    FakeWorkbenchStore m_store;
};

TEST_P(HookScreenshots, SixCards)
{
    // Puts different card states into one picture: Claude connected with quota and a backup, Qwen
    // connected with an error, and the other four left as the store has them.
    m_store.next.page<HookIntents>().enabled = {AgentHookProvider::claude, AgentHookProvider::qwen};
    m_store.next.page<HookIntents>().quotaEnabled = {AgentHookProvider::claude};
    m_store.next.page<HookIntents>().errors = {
        {AgentHookProvider::qwen, u"此 Agent 的配置由组织管理，暂不修改。"_s}};
    m_store.next.page<HookIntents>().lastBackupURLs = {
        {AgentHookProvider::claude, QUrl(u"file:///home/u/.local/share/Ferrolune/backups/settings.json"_s)}};
    const QImage image = shoot(cards, m_store, QSize(1320, 900), u"cards-"_s + variant().name);
    // Fatal, because counting the colours of a missing or wrongly sized picture would say nothing.
    ASSERT_EQ(image.size(), QSize(1320, 900));
    // A coarse sign that cards were drawn: a bare background has one colour. Whether they look
    // right is for the person who opens the PNG.
    EXPECT_GT(distinctColours(image), 20);
}

TEST_P(HookScreenshots, ChangePreview)
{
    m_store.next.page<HookIntents>().busy = false;
    // The pending plan is what brings up the sheet. Its values strain the layout: a path without
    // spaces, very long command lines, and <b> and <i> tags that should appear as typed. The test
    // itself counts colours; wrapping and tags are judged from the PNG.
    m_store.next.page<HookIntents>().pendingPlan = HookIntents::Plan{
        .id = u"p"_s,
        .provider = AgentHookProvider::claude,
        .operation = AgentConfigOperation::enable,
        .targetPath = u"/home/someone/with/a/rather/long/path/that/keeps/going/and/going/until/it/must/wrap/"
                      "over/several/lines/of/the/sheet/because/nobody/reads/it/all/.claude/settings.json"_s,
        // As the planner writes it; its two English sentences become notes above the box.
        .preview =
            u"{\n  \"formatting\": \"Changed hooks/statusLine are formatted with the existing indentation; "
            "unrelated top-level fields retain their bytes.\",\n  \"hooks\": [\n    {\n      \"entry\": {\n"
            "        \"hooks\": [{\"type\": \"command\", \"command\": "
            "\"'/home/someone/.local/share/Ferrolune/official-hooks/bin/ferrolune-hook' --root "
            "'/home/someone/.local/share/Ferrolune/official-hooks' --provider claude --event SessionStart "
            "--generation 6F9619FF-8B86-4011-B42D-00C04FC964FF\"}]\n      },\n      \"event\": \"<b>not "
            "bold</b>\"\n    },\n    {\n      \"entry\": {\n"
            "        \"hooks\": [{\"type\": \"command\", \"command\": "
            "\"'/home/someone/.local/share/Ferrolune/official-hooks/bin/ferrolune-hook' --root "
            "'/home/someone/.local/share/Ferrolune/official-hooks' --provider claude --event Stop "
            "--generation 6F9619FF-8B86-4011-B42D-00C04FC964FF\"}]\n      },\n      \"event\": \"Stop\"\n"
            "    }\n  ],\n  \"operation\": \"enable\",\n  \"privateBackupRequired\": true,\n"
            "  \"provider\": \"claude\",\n  \"purpose\": \"Enable official local status hooks and optional "
            "status-line quota\",\n  \"statusLine\": null\n}"_s,
        .warnings = {u"The status line was changed after setup and is preserved."_s,
                     u"<i>Other</i> warning"_s},
        .hasChanges = true,
        .requiresAction = true};
    const QImage image = shoot(cards, m_store, QSize(1320, 900), u"sheet-"_s + variant().name);
    EXPECT_GT(distinctColours(image), 20);
}

// Kimi Code's change as it stands in its TOML file: the plan the editor makes over a config.toml
// of the user's, shown in the sheet, is what the file gains when the plan is applied.
TEST_P(HookScreenshots, KimiChangePreview)
{
    TemporaryDirectory home;
    const std::string root = home.file("data");
    placeRelayStub(root);
    ::mkdir(home.file(".kimi-code").c_str(), 0700);
    // A line of the user's own, so that the end of the test can tell what was kept from what was
    // added.
    const std::string before = "model = 'k2'\n";
    writeFile(home.file(".kimi-code/config.toml"), before);
    const AgentConfigIntegration editor(home.path(), root, root + "/bin/ferrolune-hook");
    const AgentConfigPlan plan = editor.plan(AgentConfigProvider::kimi, false, false);
    QStringList warnings;
    for (const std::string& warning : plan.warnings)
        warnings.append(QString::fromStdString(warning));
    // The editor's plan is carried over field by field into the form the store holds, so the sheet
    // shows a real plan and not a text written for the test.
    m_store.next.page<HookIntents>().busy = false;
    m_store.next.page<HookIntents>().pendingPlan =
        HookIntents::Plan{.id = QString::fromStdString(plan.id),
                          .provider = plan.provider,
                          .operation = plan.operation,
                          .targetPath = QString::fromStdString(plan.targetPath),
                          .preview = QString::fromStdString(plan.preview),
                          .warnings = warnings,
                          .hasChanges = plan.hasChanges,
                          .requiresAction = plan.requiresAction};
    CardsWindow window(m_store);
    const QImage image = window.grab();
    keep(image, u"sheet-kimi-"_s + variant().name);
    EXPECT_GT(distinctColours(image), 20);
    // Read before the plan is applied, so this is the text a user would have seen when agreeing to
    // it.
    const QString shown = window.text(u"previewText"_s);

    // The second argument repeats the id and the provider of the plan, so both arguments must come
    // from the same plan object.
    editor.apply(plan, {plan.id, plan.provider, true});
    const std::string after = readFile(home.file(".kimi-code/config.toml"));
    // Fatal, because substr() below throws when the file is shorter than `before`. Here the first
    // 13 bytes are the user's line and everything after them counts as gained.
    ASSERT_TRUE(after.starts_with(before)) << after;
    // The file gains the lines the box shows, each ended by a line break.
    EXPECT_EQ(after.substr(before.size()), shown.toStdString() + "\n");
}

TEST_P(HookScreenshots, QuotaCard)
{
    m_store.next.page<HookIntents>().enabled = {AgentHookProvider::claude};
    m_store.next.page<HookIntents>().quotaEnabled = {AgentHookProvider::claude};
    // No observation, one with a session, and two of which the second has no session.
    const QList<QList<AgentHookQuotaObservation>> counts = {
        {},
        {sample("quota:a", "7f3c2a10-9b1e-4c55-8d0a-aa11bb22cc33", 123.45)},
        {sample("quota:a", "7f3c2a10-9b1e-4c55-8d0a-aa11bb22cc33", 123.45),
         sample("quota:b", std::nullopt, 80)},
    };
    // The index goes into the file name, as in hooks-quota-2-zh-dark.png, so the three pictures of
    // a variant don't overwrite each other.
    for (qsizetype count = 0; count < counts.size(); ++count) {
        m_store.next.page<HookIntents>().quotaSamples = counts[count];
        const QImage image =
            shoot(quota, m_store, QSize(520, 300), u"quota-%1-"_s.arg(count) + variant().name);
        EXPECT_GT(distinctColours(image), 10) << count;
    }
}

// The range excludes its end and gives 0, 1, 2 and 3, one for each entry of `variants`. A fifth
// variant needs a 5 here, or it is silently left out.
INSTANTIATE_TEST_SUITE_P(Variants, HookScreenshots, ::testing::Range(0, 4));

} // namespace
