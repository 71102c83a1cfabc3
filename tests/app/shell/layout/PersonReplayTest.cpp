#include "StderrLines.h"
#include "WorkbenchWindowFixture.h"
#include "app/shell/LunePopoutWindows.h"
#include "app/shell/WorkbenchWindow.h"
#include "app/shell/startup/NamedItem.h"
#include "app/store/FerroluneStore.h"
#include "app/store/SessionSources.h"
#include "app/store/WorkbenchPage.h"
#include "app/workbench/WorkbenchModel.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <cstdio>
#include <functional>
#include <string_view>

namespace ferrolune::test::personReplayTest {
namespace {

using namespace Qt::StringLiterals;

// The application over a person's home, its standard error captured from before the launch.
class PersonReplay : public WorkbenchWindowFixture
{
protected:
    PersonReplay() { withRealisticHome = true; }

    // On the X display the run provides, as a person's desktop: the offscreen platform prints
    // notes of its own on standard error.
    static void SetUpTestSuite() { startOnDesktop(false); }

    void SetUp() override
    {
        captureStderr();
        WorkbenchWindowFixture::SetUp();
    }

    // The hooked session as the list shows it now.
    std::optional<AgentSession> hookedRow() const { return listed(u"Fix the flaky pop-out search test"_s); }
};

// A person's afternoon: a hook-driven session moves through running, waiting for approval and
// ended while its row is expanded and the list reorders, a second terminal workspace is saved
// and one is opened in the terminal, a conversation file is imported, and the pop-out's search
// matches nothing. The application prints nothing on standard error meanwhile: every line it
// writes there fails the step it came in.
TEST_F(PersonReplay, ADayOfUsePrintsNothingOnStandardError)
{
    const HomeOverride homeOverride(QByteArray::fromStdString(temporary.file("home")));
    FerroluneApplicationDelegate* launched = nullptr;
    ASSERT_NO_FATAL_FAILURE(launch(launched));
    FerroluneStore& store = *launched->store();
    SessionSources* sources = store.sessionSources();
    // Each step is named on the output once it is done, so a crash names the step after it.
    const auto take = [&](const QString& step) {
        std::printf("[ step     ] %s\n", qPrintable(step));
        std::fflush(stdout);
        EXPECT_TRUE(settled()) << step.toStdString();
        const QStringList printed = stderrLines->taken();
        EXPECT_TRUE(printed.isEmpty())
            << step.toStdString() << ": " << printed.size() << " lines on standard error:\n"
            << printed.join(u'\n').toStdString();
    };
    take(u"launch over the home"_s);

    // Hook events while the session's row is expanded: each phase reorders the list.
    store.showPage(WorkbenchPage::sessions);
    ASSERT_TRUE(hookedRow());
    ASSERT_TRUE(callPage("toggle(QString)", hookedRow()->id));
    take(u"a session row expanded"_s);
    struct Event
    {
        std::string name;
        std::string extra;
        SessionPhase phase;
    };
    for (const Event& event : {
             Event{"UserPromptSubmit", {}, SessionPhase::running},
             Event{"Notification", R"({"notification_type":"permission_prompt","message":"Allow Bash?"})",
                   SessionPhase::waitingForApproval},
         }) {
        relayHook(event.name, event.extra);
        ASSERT_TRUE(QTest::qWaitFor([&] { return hookedRow() && hookedRow()->phase == event.phase; }, 20000))
            << event.name;
        take(u"hook event "_s + QString::fromStdString(event.name) + u" with the row expanded"_s);
    }
    relayHook("SessionEnd");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto ended = hookedRow();
            return ended && ended->phase != SessionPhase::running &&
                   ended->phase != SessionPhase::waitingForApproval;
        },
        20000));
    take(u"hook event SessionEnd with the row expanded"_s);

    // A second workspace for the payment project, saved through the editor.
    model()->chooseFeature(u"views"_s);
    QObject* workspaces = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (workspaces = pageObject("saveEditor()")) != nullptr; }, 10000));
    const int saved = int(views.views().size());
    ASSERT_TRUE(QMetaObject::invokeMethod(workspaces, "add"));
    workspaces->setProperty("editorName", u"对账排查：日志与数据库"_s);
    ASSERT_TRUE(QMetaObject::invokeMethod(workspaces, "setPaneDirectory", Q_ARG(int, 0),
                                          Q_ARG(QString, home->projectFolder(1))));
    ASSERT_TRUE(QMetaObject::invokeMethod(workspaces, "setPaneCommand", Q_ARG(int, 0),
                                          Q_ARG(QString, u"tail -f logs/reconcile.log"_s)));
    ASSERT_TRUE(QMetaObject::invokeMethod(workspaces, "addPane"));
    ASSERT_TRUE(QMetaObject::invokeMethod(workspaces, "setPaneDirectory", Q_ARG(int, 1),
                                          Q_ARG(QString, home->projectFolder(1))));
    ASSERT_TRUE(QMetaObject::invokeMethod(workspaces, "saveEditor"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return views.views().size() == saved + 1; }, 10000))
        << workspaces->property("errorText").toString().toStdString();
    take(u"a second workspace saved"_s);

    // One opened in the terminal from its preview.
    ASSERT_TRUE(QMetaObject::invokeMethod(workspaces, "preview", Q_ARG(int, 0)));
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return namedItem(window()->contentItem(), u"openInTerminal"_s, true) != nullptr; }, 10000));
    take(u"a workspace's preview"_s);
    ASSERT_TRUE(QMetaObject::invokeMethod(workspaces, "confirmPreview"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return views.opening(); }, 5000) || views.status());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !views.opening(); }, 20000));
    EXPECT_EQ(views.error(), std::nullopt) << views.error().value_or(QString()).toStdString();
    take(u"a workspace opened in the terminal"_s);

    // A conversation file imported from the connections page.
    store.setUtilityPage(WorkbenchUtilityPage::connections);
    QObject* importer = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (importer = pageObject("readImport(QString)")) != nullptr; }, 10000));
    const qsizetype listedBefore = sources->sessions().size();
    importer->setProperty("format", 2);
    ASSERT_TRUE(QMetaObject::invokeMethod(importer, "readImport", Q_ARG(QString, home->exportedLog())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !importer->property("parsing").toBool(); }, 10000));
    ASSERT_TRUE(importer->property("failure").toString().isEmpty())
        << importer->property("failure").toString().toStdString();
    take(u"a conversation file read for review"_s);
    ASSERT_TRUE(QMetaObject::invokeMethod(importer, "confirm"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sources->sessions().size() == listedBefore + 1; }, 10000));
    take(u"a conversation file imported"_s);

    // The pop-out's search typed letter by letter until it matches nothing.
    QQuickWindow* popout = popouts->window(popoutSessionID);
    ASSERT_NE(popout, nullptr);
    popout->requestActivate();
    QQuickItem* query = namedItem(popout->contentItem(), u"queryField"_s, true);
    ASSERT_NE(query, nullptr);
    query->forceActiveFocus();
    for (const char letter : std::string_view("zqxjwvk"))
        QTest::keyClick(popout, letter);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QQuickItem* none = namedItem(popout->contentItem(), u"noMatches"_s, true);
            return none && none->isVisible();
        },
        10000))
        << query->property("text").toString().toStdString();
    ASSERT_TRUE(QQuickTest::qWaitForPolish(popout, 10000));
    take(u"the pop-out searched with no match"_s);
}

} // namespace
} // namespace ferrolune::test::personReplayTest
