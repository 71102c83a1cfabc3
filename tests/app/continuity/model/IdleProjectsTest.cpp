/*
 * Checks the idle-projects list and the detail pane of the current project, two models attached to
 * one fake store. A test fills next with projects, sessions or errors, publishes, and reads the
 * texts and rows the models derive. In the other direction, actions on the models are expected to
 * arrive in the store's calls as intents with their arguments. Neither model is told which project
 * to show: both take it from the store, with the first project standing in when none is selected.
 * Texts are checked in Chinese, and in English where ScopedLanguage switches the interface.
 */
#include "ContinuityFixture.h"
#include "app/continuity/IdleProjectDetailModel.h"
#include "app/continuity/IdleProjectsModel.h"
#include "tests/core/storage/ScopedLanguage.h"

namespace ferrolune::test::idleProjectsTest {
namespace {

using namespace Qt::StringLiterals;

class IdleProjectsTest : public ContinuityTest
{
protected:
    void SetUp() override
    {
        // Both models are attached before a test fills the store, so a test publishes after
        // changing next.
        list.setStore(store.get());
        detail.setStore(store.get());
    }

    IdleProjectsModel list;
    IdleProjectDetailModel detail;
};

TEST_F(IdleProjectsTest, DroppedGroupShowsFiftyAndCountsAll)
{
    // Sixty entries exceed the 50 rows the group shows, while the title still gives the full
    // count.
    for (int index = 0; index < 60; ++index)
        store->next.page<ContinuityIntents>().droppedIdleProjects.append(
            {.key = QString::number(index),
             .kind = IdleProjectDecision::Kind::dropped,
             .decidedAt = 0,
             .activityAtDecision = 0,
             .until = std::nullopt,
             .displayName = QString::number(index)});
    store->publish();
    EXPECT_EQ(list.droppedTitle(), u"已放下（60）"_s);
    EXPECT_EQ(list.dropped().size(), 50);
    // restore() goes by the project's key, which here is the same text as its name.
    list.restore(u"7"_s);
    EXPECT_EQ(store->calls, (QList<WorkbenchCall>{{WorkbenchIntent::restoreIdleProject, {u"7"_s}}}));
}

TEST_F(IdleProjectsTest, DropAllOfTheLongIdleGroupIsOneCall)
{
    // recent is not long idle, so the title counts 4 of the 5 projects and the drop leaves it out.
    store->next.page<ContinuityIntents>().idleProjects = {
        makeProject(u"recent"_s), makeProject(u"a"_s, true), makeProject(u"b"_s, true),
        makeProject(u"c"_s, true), makeProject(u"d"_s, true)};
    store->publish();
    EXPECT_EQ(list.recent().size(), 1);
    EXPECT_EQ(list.longIdleTitle(), u"一个月以上没动（4）"_s);
    EXPECT_EQ(list.dropAllTitle(), u"全部放下这 4 个项目"_s);
    EXPECT_TRUE(list.emptyText().isEmpty());
    // With no selection, the first project shows as selected.
    EXPECT_TRUE(list.recent().constFirst().selected);
    // One intent carries the whole group's ids in list order, instead of four intents with one id
    // each.
    list.dropAllLongIdle();
    EXPECT_EQ(store->calls, (QList<WorkbenchCall>{{WorkbenchIntent::dropIdleProjects,
                                                   {QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}}}}));
}

// In English a count takes the number form of its noun.
TEST_F(IdleProjectsTest, EnglishCountsTakeTheirNumberForm)
{
    // The language lasts until the end of the scope.
    const ScopedLanguage english(LuneLanguage::english);
    IdleProject one = makeProject(u"a"_s, true);
    // One day of 86400 seconds, for the singular. The project is in the long-idle group because of
    // isLongIdle, not because of this duration.
    one.idleSince = store->clock - 86400;
    store->next.page<ContinuityIntents>().idleProjects = {one};
    store->publish();
    EXPECT_EQ(list.dropAllTitle().toStdString(), "Let go of the 1 project");
    EXPECT_EQ(list.longIdle().constFirst().idleDays.toStdString(), "Idle 1 day");

    store->next.page<ContinuityIntents>().idleProjects = {one, makeProject(u"b"_s, true)};
    store->publish();
    EXPECT_EQ(list.dropAllTitle().toStdString(), "Let go of all 2 projects");
}

// A recent conversation's spoken name joins its parts in the interface language's way.
TEST_F(IdleProjectsTest, RecentConversationNamesJoinInTheInterfaceLanguage)
{
    IdleProject project = makeProject(u"p"_s);
    AgentSession session;
    session.id = u"s"_s;
    session.title = u"修复登录"_s;
    session.provider = AgentProvider::codex;
    // Three full days, shown as 3 in either language. The title is the session's own text and
    // stays untranslated.
    session.updatedAt = store->clock - 3 * 86400;
    project.recentSessions = {session};
    store->next.page<ContinuityIntents>().idleProjects = {project};
    store->publish();
    EXPECT_EQ(detail.recentSessions().constFirst().accessibleName.toStdString(), "修复登录、Codex、3 天前");
    const ScopedLanguage english(LuneLanguage::english);
    // Read again without a publish(): the name must follow the language switch by itself.
    EXPECT_EQ(detail.recentSessions().constFirst().accessibleName.toStdString(),
              "修复登录, Codex, 3 days ago");
}

TEST_F(IdleProjectsTest, RowsShowWholeIdleDaysAndThreeMarks)
{
    IdleProject project = makeProject(u"p"_s);
    // 9 days and 23 hours are cut to 9, not rounded to 10.
    project.idleSince = store->clock - (9 * 86400 + 23 * 3600);
    // Five providers, of which a row shows marks for 3.
    project.providers = {AgentProvider::codex, AgentProvider::claude, AgentProvider(u"a"_s),
                         AgentProvider(u"b"_s), AgentProvider(u"c"_s)};
    project.sessionCount = 12;
    store->next.page<ContinuityIntents>().idleProjects = {project};
    store->publish();
    const IdleProjectRow row = list.recent().constFirst();
    EXPECT_EQ(row.idleDays, u"9 天没动"_s);
    EXPECT_EQ(row.providers.size(), 3);
    // The project has no recentSessions to take a title from, whatever sessionCount says.
    EXPECT_EQ(row.latestTitle, QString());
    EXPECT_EQ(detail.project().idleDays, u"9 天没动"_s);
}

// workspaceKey tells where a session ran: nullopt for an unknown directory, none for a place that
// is not a project, and otherwise a project's key.
AgentSession sessionIn(const std::optional<QString>& workspaceKey, bool demo = false)
{
    AgentSession session;
    session.id = workspaceKey.value_or(u"unknown"_s);
    session.workspaceKey = workspaceKey;
    session.isDemo = demo;
    return session;
}

TEST_F(IdleProjectsTest, EmptyTextSaysWhenNoSessionBelongsToAProject)
{
    const QString outside =
        u"没有对话属于项目文件夹：它们的工作目录未知，或位于临时、系统、主目录等不算项目的位置"_s;
    const QString noneRead = u"没有对话属于项目文件夹：还没有读到任何对话"_s;
    const QString everyActive = u"最近 7 天，每个项目都有动静"_s;
    struct Case
    {
        const char* name;
        QList<AgentSession> sessions;
        QString expected;
    };
    const QString project = u"p-0123456789abcdef01234567"_s;
    // No idle projects are set, so the text depends on the sessions alone. Without a real session
    // it says that nothing was read; real sessions outside projects give the second text; one
    // inside a project is enough for the third. Demo sessions are ignored in real mode, even one
    // with a project key.
    const Case cases[] = {
        {"no session", {}, noneRead},
        {"only demo sessions", {sessionIn(project, true)}, noneRead},
        {"every directory excluded", {sessionIn(u"none"_s), sessionIn(u"none"_s)}, outside},
        {"directories unknown or excluded", {sessionIn(std::nullopt), sessionIn(u"none"_s)}, outside},
        {"a demo session in a project", {sessionIn(u"none"_s), sessionIn(project, true)}, outside},
        {"one session in a project", {sessionIn(u"none"_s), sessionIn(project)}, everyActive},
    };
    for (const Case& c : cases) {
        store->next.sessions.sessions = c.sessions;
        store->publish();
        EXPECT_EQ(list.emptyText(), c.expected) << c.name;
    }
    const ScopedLanguage english(LuneLanguage::english);
    store->next.sessions.sessions = {sessionIn(u"none"_s)};
    store->publish();
    EXPECT_EQ(list.emptyText(),
              u"No conversation belongs to a project folder: their working directories are unknown or in "
              u"temporary, system, home or similar locations, which are not projects"_s);
}

TEST_F(IdleProjectsTest, EmptyTextFollowsModeAndThreshold)
{
    // The causes are piled up one after another, which shows their order: demo mode hides the
    // snoozed count, and a storage error empties the text and appears in storageError() instead.
    store->next.sessions.sessions = {sessionIn(u"p-0123456789abcdef01234567"_s)};
    store->publish();
    EXPECT_EQ(list.emptyText(), u"最近 7 天，每个项目都有动静"_s);
    // Snoozed projects were quiet too: the text does not call every project active.
    store->next.page<ContinuityIntents>().snoozedIdleProjects = 2;
    store->publish();
    EXPECT_EQ(list.emptyText(), u"暂无要决定的闲置项目，2 个项目已设为稍后提醒"_s);
    store->next.sessions.showingDemoData = true;
    store->publish();
    EXPECT_EQ(list.emptyText(), u"连接 Agent 后，这里会列出闲置的项目"_s);
    store->next.page<ContinuityIntents>().idleStorageError = u"unreadable"_s;
    store->publish();
    EXPECT_TRUE(list.emptyText().isEmpty());
    EXPECT_EQ(list.storageError(), u"unreadable"_s);
}

TEST_F(IdleProjectsTest, CountLineOnlyBelowTheSessionCount)
{
    IdleProject project = makeProject(u"p"_s);
    for (int index = 0; index < 5; ++index) {
        AgentSession session;
        session.id = QString::number(index);
        project.recentSessions.append(session);
    }
    // With 5 conversations listed, a total of 12 needs a line saying so, whereas a total of 5 is
    // already in view and leaves the line empty.
    for (const auto& [count, line] : {std::pair{12, u"共 12 个对话"_s}, std::pair{5, QString()}}) {
        project.sessionCount = count;
        store->next.page<ContinuityIntents>().idleProjects = {project};
        store->publish();
        EXPECT_EQ(detail.recentSessions().size(), 5);
        EXPECT_EQ(detail.project().count, line);
    }
}

TEST_F(IdleProjectsTest, DecisionsAndThresholdCallTheStore)
{
    store->next.page<ContinuityIntents>().idleProjects = {makeProject(u"p"_s)};
    store->next.page<ContinuityIntents>().idleThresholdDays = 14;
    store->publish();
    EXPECT_EQ(detail.snoozeChoices().at(1).days, 7);
    detail.snooze(7);
    detail.setThreshold(30);
    // Dropping one project uses the same intent as the button for the whole group, with a list of
    // one id.
    detail.drop();
    detail.resume();
    EXPECT_EQ(store->calls, (QList<WorkbenchCall>{{WorkbenchIntent::snoozeIdleProject, {u"p"_s, 7}},
                                                  {WorkbenchIntent::setIdleThreshold, {30}},
                                                  {WorkbenchIntent::dropIdleProjects, {QStringList{u"p"_s}}},
                                                  {WorkbenchIntent::resumeIdleProject, {u"p"_s}}}));
    QStringList checked;
    for (const IdleDayChoice& choice : detail.thresholdChoices()) {
        if (choice.checked)
            checked.append(choice.label);
    }
    // Still 14 after setThreshold(30): the check mark follows the store's value, which the
    // recorded call has not changed.
    EXPECT_EQ(checked, QStringList{u"14 天"_s});
    EXPECT_EQ(detail.thresholdTitle(), u"闲置判定 14 天"_s);

    // A refusal to open this project's folder shows beside its buttons, before any source error.
    store->next.window.sourceOpenError = u"source"_s;
    store->publish();
    EXPECT_EQ(detail.openError(), u"source"_s);
    // Refusals are kept by project id, so p finds its own.
    store->next.page<ContinuityIntents>().openRefusals.insert(u"p"_s, u"refused"_s);
    store->publish();
    EXPECT_EQ(detail.openError(), u"refused"_s);
    // Both errors are removed here and reach the model with the next publish().
    store->next.page<ContinuityIntents>().openRefusals.clear();
    store->next.window.sourceOpenError.reset();

    // Opening a source disables only the resume button; a storage error all decisions.
    store->next.detail.sourceIsOpening = true;
    store->publish();
    EXPECT_FALSE(detail.canResume());
    EXPECT_TRUE(detail.canDecide());
    store->next.detail.sourceIsOpening = false;
    store->next.page<ContinuityIntents>().idleStorageError = u"x"_s;
    store->publish();
    // Drops the calls made above, so the comparison below sees just what happens under the storage
    // error.
    store->calls.clear();
    detail.snooze(3);
    detail.setThreshold(7);
    // Opening a conversation is not a decision, so it still goes through, while the snooze and the
    // threshold before it leave no call.
    detail.openSession(u"s"_s);
    EXPECT_EQ(store->calls, (QList<WorkbenchCall>{{WorkbenchIntent::openSession, {u"s"_s}}}));
}

} // namespace
} // namespace ferrolune::test::idleProjectsTest
