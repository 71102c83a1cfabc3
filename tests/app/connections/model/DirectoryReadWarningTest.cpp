// What Claude Code's details sheet says after a read of a real home: the real session directory
// reader, the directory controller, the store, the workbench and the connections page.
#include "app/connections/ConnectionsPageModel.h"
#include "app/connections/LocalDirectoryController.h"
#include "app/design/LuneAppSettings.h"
#include "app/store/ObservationLifecycle.h"
#include "app/workbench/FerroluneWorkbenchStore.h"
#include "core/connections/SessionDirectoryReadSource.h"
#include "tests/core/model/SharedLanguage.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QSignalSpy>
#include <filesystem>
#include <gtest/gtest.h>

namespace ferrolune::directoryReadWarningTest {
namespace {

using namespace Qt::StringLiterals;

const std::string conversation = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string summaryOnly = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
const QString partial = u"部分记录暂未读取，已有目录已保留。可复制连接检查结果反馈。"_s;
const QString twoEmpty = u"2 个日志文件未读出对话（例如只有摘要、子任务记录或没有工作目录），未列入目录。"_s;

// A home of its own with Claude Code's project folder, read through the whole application.
class Road
{
public:
    Road()
    {
        const QString home = QString::fromStdString(m_temporary.file("home"));
        auto controller = std::make_unique<LocalDirectoryController>(
            QString::fromStdString(m_temporary.file("data")),
            std::make_shared<SessionDirectoryReadSource>(LocalSessionDirectoryReader(home, {}, 200)),
            AgentInstallationScanner(home, QStringList{}, QStringList{}, {{u"HOME"_s, home}}),
            [] { return 1000.0; });
        m_fakes.services().directoryController = std::move(controller);
    }

    // Writes a log of Claude Code's project folder; returns its path.
    std::string log(const std::string& name, const std::string& content) const
    {
        const std::string path = m_temporary.file("home/.claude/projects/-work-app/" + name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        test::writeFile(path, content);
        return path;
    }

    // Connects Claude Code from its card and returns the card once its first read is in.
    AgentConnectionCard connectAndRead()
    {
        FerroluneWorkbenchStore workbench(m_fakes.build(), m_settings);
        m_fakes.store().observationLifecycle()->configureObservation(true, false, 60);
        ConnectionsPageModel page;
        page.setStore(&workbench);
        page.showDetails(u"claude"_s);
        page.cardConnect(u"claude"_s);
        QSignalSpy changed(&page, &ConnectionsPageModel::changed);
        while (page.card().lastRead.isEmpty() && page.card().error.isEmpty()) {
            if (!changed.wait(10000))
                break;
        }
        return page.card();
    }

private:
    test::TemporaryDirectory m_temporary;
    StoreOverFakes m_fakes{QString::fromStdString(m_temporary.file("store"))};
    LuneAppSettings m_settings{nullptr};
};

std::string userLine(const std::string& session)
{
    return R"({"type":"user","sessionId":")" + session +
           R"(","cwd":"/work/app"})"
           "\n";
}

TEST(DirectoryReadWarning, LogsWithoutAConversationAreNotRecordsLeftUnread)
{
    const test::SharedLanguage chinese(LuneLanguage::simplifiedChinese);
    struct Case
    {
        const char* name;
        // A log that cannot be read beside the others: a link, which the reader refuses.
        bool unreadable;
        QString warning;
    };
    const std::vector<Case> cases{
        {"every log read", false, QString()},
        {"one log not read", true, partial},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Road road;
        const std::string listed = road.log(conversation + ".jsonl", userLine(conversation));
        road.log(summaryOnly + ".jsonl", R"({"type":"summary","summary":"Earlier work"})"
                                         "\n");
        // A subtask's record: not named by a session id.
        road.log("agent-1a2b3c4d.jsonl", userLine(conversation));
        if (row.unreadable)
            std::filesystem::create_symlink(listed, std::filesystem::path(listed).parent_path() /
                                                        "9b2f1c3e-5d4a-4f6b-8c7d-0e1f2a3b4c5d.jsonl");

        const AgentConnectionCard card = road.connectAndRead();
        ASSERT_FALSE(card.lastRead.isEmpty()) << card.error.toStdString();
        EXPECT_EQ(card.sessionsRead, u"已读取 1 条对话"_s);
        EXPECT_EQ(card.partialWarning, row.warning);
        EXPECT_EQ(card.emptyLogs, twoEmpty);
    }
}

} // namespace
} // namespace ferrolune::directoryReadWarningTest
