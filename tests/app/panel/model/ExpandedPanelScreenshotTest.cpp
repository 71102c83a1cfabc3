/*
 * Renders the expanded panel offscreen in Chinese and English, saves the pictures and checks that
 * something was drawn. Each shot fills a fake store with made-up resources, a due record, an idle
 * project and, where wanted, running tasks, then loads the QML scene with that store and the page
 * or agent to select. The checks look at size, number of colours and the difference between the
 * languages, not at exact pixels, so they need no reference pictures.
 */
#include "tests/core/model/SharedLanguage.h"
#include "tests/testsupport/panel/FakePanelStore.h"
#include "tests/testsupport/panel/OffscreenScene.h"
#include "testsupport/BuildPaths.h"

#include <QDir>
#include <gtest/gtest.h>

namespace expandedPanelScreenshotTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

// The opened panel with its dock, on one page or with one agent chosen.
const QByteArray scene = R"(
import QtQuick
import Ferrolune.Panel

Rectangle {
    id: root
    required property var store
    required property string page
    required property string provider
    color: "#202124"

    CompactPanelView {
        id: panel
        x: 20
        width: 680
        height: 640
        model: CompactPanelModel {
            store: root.store
            cameraWidth: 180
            phase: LuneCompactPhase.Expanded
        }
    }
    PanelDockModel {
        id: dock
        panel: panel.model
    }
    // After the panel chose its entry page on appearing.
    Component.onCompleted: Qt.callLater(() => {
        if (root.page !== "")
            dock.select(root.page)
        if (root.provider !== "")
            panel.model.selectProvider(root.provider)
    })
}
)";

// One picture to take. An empty page or provider skips that selection in the scene, so with both
// empty the panel stays on the page it chose on appearing.
struct Shot
{
    const char* name;
    QStringList agents;
    QString page;
    QString provider;
    // No task at all: the waiting state.
    bool idle = false;
};

QImage render(const Shot& shot, LuneLanguage language)
{
    // Held until the function returns, so the language is in force while the scene builds its
    // texts and draws.
    SharedLanguage shared(language);
    FakePanelStore store;
    store.setDemo(false);
    PanelStoreState base;
    base.codexResources =
        AgentResourceSnapshot{AgentProvider::codex, 42.5, 512ull << 20, 3, currentInstant()};
    base.dueRecords.append(ContinuityRecord{});
    base.dueRecords.last().id = u"record-1"_s;
    base.dueRecords.last().title = u"Finish the release notes"_s;
    base.dueRecords.last().lastProgress = u"Drafted the summary; the list of fixes is still open."_s;
    base.dueRecords.last().lastProgressAt = currentInstant() - 7200;
    base.idleProjects.append(IdleProject{});
    base.idleProjects.last().id = u"/home/me/ferrolune"_s;
    base.idleProjects.last().displayName = u"ferrolune"_s;
    base.idleProjects.last().idleSince = currentInstant() - 3 * 86400;
    // The counts are fields apart from the lists, so they are set by hand to match the one record
    // and one project appended above.
    base.dueRecordCount = 1;
    base.idleProjectCount = 1;
    store.setBase(base);
    if (!shot.agents.isEmpty())
        store.useRunningTasks(shot.agents);
    // An empty agent list merely skips useRunningTasks and leaves the fake's tasks as they were;
    // the waiting state needs this function, which returns no task for whatever instant is asked.
    if (shot.idle)
        store.setTasks([](Instant) { return QList<LiveTaskDetail>{}; });
    // The scene gets a bare pointer to a store that lives on this stack, so only the finished
    // image may leave the function.
    const QImage image = renderScene(scene,
                                     {{u"store"_s, QVariant::fromValue(static_cast<QObject*>(&store))},
                                      {u"page"_s, shot.page},
                                      {u"provider"_s, shot.provider}},
                                     QSize(720, 720));
    const QString directory = QString::fromStdString(test::binaryDirectory()) + u"/screenshots"_s;
    QDir().mkpath(directory);
    // The shot's name and the language make the file name, as in panel-expanded-usage-zh.png, so a
    // repeated shot name would overwrite an earlier picture. The assertions use the returned
    // image, not the file.
    image.save(directory + u"/panel-expanded-"_s + QString::fromLatin1(shot.name) +
               (language == LuneLanguage::english ? u"-en"_s : u"-zh"_s) + u".png"_s);
    return image;
}

TEST(ExpandedPanelScreenshotTest, EveryPageRendersInBothLanguages)
{
    // The same Chinese page keys go to dock.select in both languages.
    const QList<Shot> shots{
        {"usage", {u"codex"_s, u"claude"_s}, u"用量"_s, {}},
        {"sessions", {u"codex"_s, u"claude"_s}, u"对话"_s, {}},
        {"sessions-empty", {}, u"对话"_s, {}, true},
        {"continuity", {u"codex"_s}, u"接着做"_s, {}},
        {"provider", {u"codex"_s, u"claude"_s}, {}, u"codex"_s},
        {"focused", {u"codex"_s}, {}, {}},
    };
    for (const Shot& shot : shots) {
        const QImage chinese = render(shot, LuneLanguage::simplifiedChinese);
        const QImage english = render(shot, LuneLanguage::english);
        ASSERT_EQ(chinese.size(), QSize(720, 720)) << shot.name;
        // More than 20 colours rules out a page that drew nothing but a plain background.
        EXPECT_GT(distinctColours(chinese), 20) << shot.name;
        EXPECT_GT(distinctColours(english), 20) << shot.name;
        // Equal pictures would mean that the language switch did not reach the page.
        EXPECT_NE(chinese, english) << shot.name;
    }
}

} // namespace

} // namespace expandedPanelScreenshotTest
