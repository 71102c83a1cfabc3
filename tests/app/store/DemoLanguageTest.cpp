// The examples of demo mode are written in the interface language of the moment; the demo records
// are kept in workspace.json in the language of the first start. Both read in the language the
// user switches to, and the stored file keeps its bytes.
#include "app/store/ContinuityRecords.h"
#include "app/store/SessionSources.h"
#include "core/localization/LuneLocalization.h"
#include "tests/core/storage/ScopedLanguage.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/SessionBuilders.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace ferrolune::demoLanguageTest {
namespace {

using namespace Qt::StringLiterals;
using test::readFile;
using test::ScopedLanguage;

struct Shown
{
    QString record;
    QString progress;
    QString step;
    QString session;
};

Shown shown(FerroluneStore& store)
{
    const QList<ContinuityRecord> records = store.continuityRecords()->visibleRecords();
    const QList<AgentSession> sessions = store.sessionSources()->sessions();
    if (records.isEmpty() || sessions.isEmpty())
        return {};
    return {records.first().title, records.first().lastProgress, records.first().pendingItems.value(0),
            sessions.first().title};
}

const Shown chinese{u"第一期内容，停在开场选择"_s,
                    u"视频口播稿和镜头清单已经有了，文章也有了结构。还没有选择开场，尚未录制。"_s,
                    u"从故事开场与演示开场中选一个"_s, u"第一期 AI 工具体验视频"_s};

TEST(DemoLanguage, ExamplesFollowALanguageSwitchAndTheFileKeepsItsBytes)
{
    test::TemporaryDirectory directory;
    const ScopedLanguage first(LuneLanguage::simplifiedChinese);
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
    FerroluneStore& store = fakes.build();
    ASSERT_TRUE(store.sessionSources()->showingDemoData());
    EXPECT_EQ(shown(store).record, chinese.record);
    EXPECT_EQ(shown(store).progress, chinese.progress);
    EXPECT_EQ(shown(store).session, chinese.session);
    const std::string written = readFile(directory.file("workspace.json"));

    QSignalSpy sessionsChanged(store.sessionSources(), &SessionSources::sessionsChanged);
    {
        const ScopedLanguage english(LuneLanguage::english);
        const Shown now = shown(store);
        EXPECT_EQ(now.record, u"Episode 1, paused at the opening choice"_s);
        EXPECT_EQ(now.step, u"Choose a story or demonstration opening"_s);
        EXPECT_NE(now.step, chinese.step);
        EXPECT_EQ(now.session, u"Episode 1: Trying AI tools"_s);
        EXPECT_FALSE(sessionsChanged.isEmpty()) << "the views hear of the switch";
    }
    EXPECT_EQ(shown(store).record, chinese.record);
    EXPECT_EQ(shown(store).session, chinese.session);
    EXPECT_EQ(readFile(directory.file("workspace.json")), written);
}

// A file first written in English reads in Chinese after a restart in Chinese; a text the user
// wrote over an example stays as written.
TEST(DemoLanguage, RecordsStoredInEnglishReadInChinese)
{
    test::TemporaryDirectory directory;
    {
        const ScopedLanguage english(LuneLanguage::english);
        StoreOverFakes fakes{QString::fromStdString(directory.path())};
        FerroluneStore& store = fakes.build();
        EXPECT_EQ(shown(store).record, u"Episode 1, paused at the opening choice"_s);
        ContinuityRecord edited = store.continuityRecords()->visibleRecords().first();
        edited.goal = u"My own goal"_s;
        ASSERT_TRUE(store.continuityRecords()->updateRecord(edited));
    }
    EXPECT_NE(readFile(directory.file("workspace.json")).find("Episode 1, paused at the opening choice"),
              std::string::npos);
    const ScopedLanguage chineseAgain(LuneLanguage::simplifiedChinese);
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
    FerroluneStore& store = fakes.build();
    EXPECT_EQ(shown(store).record, chinese.record);
    EXPECT_EQ(shown(store).progress, chinese.progress);
    EXPECT_EQ(store.continuityRecords()->visibleRecords().first().goal, u"My own goal"_s);
}

} // namespace
} // namespace ferrolune::demoLanguageTest
