/*
 * Checks how one live task is turned into the texts, colours and flags its view shows. Most tests
 * go through present, which calls TaskPresentation::make with a task, a store state, a UI
 * configuration and a fixed English locale; the CPU and memory formatters are also called
 * directly. The tests cover the age limits of a resource sample, the model label, the phase
 * indicator and the action that opens the task's source.
 */
#include "app/panel/TaskPresentation.h"

#include "app/store/PanelFeed.h"
#include "tests/core/model/SharedLanguage.h"
#include "tests/testsupport/panel/FakePanelStore.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace taskPresentationTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

constexpr Instant now = 786000000;
// Fixes the decimal point and unit names in numbers, while the words around them stay Chinese
// through m_language.
const QLocale english(QLocale::English, QLocale::UnitedStates);

class TaskPresentationTest : public ::testing::Test
{
protected:
    // Leaving out ui means the default configuration, under which both resources and models can
    // show.
    TaskPresentation present(const LiveTaskDetail& task, const PanelStoreState& store,
                             const LuneUIConfiguration& ui = {}) const
    {
        return TaskPresentation::make(task, store, ui, english);
    }

    // Members are built in the order they are declared, so the language is already set when
    // m_codex is made.
    SharedLanguage m_language{LuneLanguage::simplifiedChinese};
    // A running codex task; its id "task" is the key under which the source action is looked up
    // further down.
    LiveTaskDetail m_codex = FakePanelStore::runningTask(u"task"_s, u"codex"_s, u"Fix it"_s, now);
};

// A missing, NaN, infinite or negative share gives an empty text. Others keep at most one decimal
// and drop a trailing zero, so 12.34 gives 12.3% and 99.96 rounds to 100%. A value above 100 is
// not capped.
TEST_F(TaskPresentationTest, CpuText)
{
    struct Case
    {
        std::optional<double> percent;
        QString text;
    };
    const QList<Case> cases{
        {std::nullopt, {}}, {std::nan(""), {}}, {std::numeric_limits<double>::infinity(), {}},
        {-1, {}},           {0, u"0%"_s},       {12.34, u"12.3%"_s},
        {99.96, u"100%"_s}, {250, u"250%"_s},
    };
    // The -99 appears only in a failure message, in place of a missing percentage.
    for (const Case& test : cases)
        EXPECT_EQ(TaskPresentation::formatCpu(test.percent, english), test.text)
            << (test.percent ? *test.percent : -99);
}

TEST_F(TaskPresentationTest, MemoryCountsInMultiplesOf1024AndStopsAtTheSignedRange)
{
    // 512 shifted left by 20 is 512 × 1024 × 1024 bytes, hence 512.0 MB; likewise 1536 / 1024 =
    // 1.5 kB.
    EXPECT_EQ(TaskPresentation::formatMemory(512ull << 20, english), u"512.0 MB"_s);
    EXPECT_EQ(TaskPresentation::formatMemory(1536, english), u"1.5 kB"_s);
    // A count above the signed 64-bit range must read like the largest signed value instead of
    // wrapping to a negative one.
    EXPECT_EQ(TaskPresentation::formatMemory(std::numeric_limits<std::uint64_t>::max(), english),
              TaskPresentation::formatMemory(static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()),
                                             english));
}

// The offset is the sample's age in seconds, so -1 means a sample stamped one second ahead of now.
// Both limits belong to the range: -1 and 12 still show, -1.5 and 12.01 do not.
TEST_F(TaskPresentationTest, MetricsHoldFromOneSecondBeforeToTwelveAfterTheSample)
{
    struct Case
    {
        double offset;
        bool shown;
    };
    for (const Case& test :
         {Case{-1.5, false}, Case{-1, true}, Case{0, true}, Case{12, true}, Case{12.01, false}}) {
        AgentResourceSnapshot sample{AgentProvider::codex, 12.34, 2048, 2, now - test.offset};
        PanelStoreState store;
        // Age is judged here, because make is given no instant: a sample outside the range does
        // not reach the presentation as a usable one.
        store.codexResources = PanelFeed::resourcesAt(sample, now);
        const TaskPresentation view = present(m_codex, store);
        EXPECT_EQ(view.showsMetrics, test.shown) << test.offset;
        if (test.shown) {
            EXPECT_EQ(view.cpuText, u"12.3%"_s);
            EXPECT_TRUE(view.scopeToolTip.startsWith(u"2 个执行进程 · "_s));
            EXPECT_TRUE(view.scopeToolTip.endsWith(u" 采样"_s));
        }
    }

    PanelStoreState fresh;
    // Put into the state directly, without the age check, so that the checks below turn only on
    // the NaN, the configuration and the provider.
    fresh.codexResources = AgentResourceSnapshot{AgentProvider::codex, std::nan(""), 2048, 1, now};
    EXPECT_EQ(present(m_codex, fresh).cpuText, QString()) << "no CPU share, the rest remains";
    EXPECT_FALSE(present(m_codex, fresh).memoryText.isEmpty());
    LuneUIConfiguration hidden;
    hidden.showResources = false;
    EXPECT_FALSE(present(m_codex, fresh, hidden).showsMetrics);
    // Differs from m_codex in the provider alone, so the same fresh sample is ignored for that
    // reason.
    LiveTaskDetail claude = m_codex;
    claude.provider = AgentProvider::claude;
    EXPECT_FALSE(present(claude, fresh).showsMetrics) << "only Codex has sampled processes";
}

// The source picks the wording: a directory configuration reads "配置", a turn report "最近一轮". A
// missing model still shows a label but has no tooltip, and switching models off empties both
// texts.
TEST_F(TaskPresentationTest, ModelLabelAndTooltip)
{
    struct Case
    {
        const char* name;
        std::optional<QString> model;
        std::optional<LiveTaskModelSource> source;
        bool showModels;
        QString text;
        QString toolTipStart;
    };
    const QList<Case> cases{
        {"configured", u"gpt-5"_s, LiveTaskModelSource::directoryConfiguration, true, u"配置 · gpt-5"_s,
         u"模型配置：gpt-5 · "_s},
        {"reported", u"gpt-5"_s, LiveTaskModelSource::turnReport, true, u"最近一轮 · gpt-5"_s,
         u"最近一轮模型：gpt-5 · "_s},
        {"unknown", std::nullopt, std::nullopt, true, u"模型未知"_s, {}},
        {"hidden", u"gpt-5"_s, LiveTaskModelSource::turnReport, false, {}, {}},
    };
    for (const Case& test : cases) {
        LiveTaskDetail task = m_codex;
        task.model = test.model;
        task.modelSource = test.source;
        // One hour before now in each case. Only the start of the tooltip is compared, which
        // leaves open how the rest is worded.
        task.modelReportedAt = now - 3600;
        LuneUIConfiguration ui;
        ui.showModels = test.showModels;
        const TaskPresentation view = present(task, {}, ui);
        EXPECT_EQ(view.showsModel, test.showModels) << test.name;
        EXPECT_EQ(view.modelText, test.text) << test.name;
        // An empty start matches any string, so for the unknown and hidden cases it is the next
        // check that proves the tooltip empty.
        EXPECT_TRUE(view.modelToolTip.startsWith(test.toolTipStart)) << test.name;
        EXPECT_EQ(view.modelToolTip.isEmpty(), test.toolTipStart.isEmpty()) << test.name;
    }
}

// Only the running task has an active indicator here; a failed and an unknown one are still and
// differ in colour.
TEST_F(TaskPresentationTest, PhaseColourAndActivity)
{
    LiveTaskDetail task = m_codex;
    task.phase = SessionPhase::failed;
    const TaskPresentation failed = present(task, {});
    EXPECT_EQ(failed.phaseTone, PanelTone::rgb(1.0, 0.54, 0.53));
    EXPECT_FALSE(failed.indicatorActive);
    task.phase = SessionPhase::unknown;
    const TaskPresentation unknown = present(task, {});
    EXPECT_EQ(unknown.phaseTone, PanelTone::of(LuneColor::muted)) << "an unknown phase is muted";
    EXPECT_FALSE(unknown.indicatorActive);
    EXPECT_TRUE(present(m_codex, {}).indicatorActive);
}

// One store state goes through the stages in turn: no action listed, an unavailable one, an
// available one, and finally one while a source is opening. Each expectation builds on the changes
// above it.
TEST_F(TaskPresentationTest, ActionRowFollowsTheListedSession)
{
    PanelStoreState store;
    store.sourceOpenError = u"<b>无法打开</b>"_s;
    const TaskPresentation gone = present(m_codex, store);
    EXPECT_FALSE(gone.hasActions) << "the session left the list";
    EXPECT_EQ(gone.errorText, u"<b>无法打开</b>"_s) << "the error stays, as it stands";

    // The entry's presence alone makes the row appear; whether the button is enabled is a separate
    // matter, and the reason given becomes its tooltip.
    store.sourceActions.insert(u"task"_s,
                               SourceOpenAction{u"打开 Codex"_s, false, u"Codex 未安装"_s, std::nullopt});
    const TaskPresentation unavailable = present(m_codex, store);
    EXPECT_TRUE(unavailable.hasActions);
    EXPECT_FALSE(unavailable.sourceEnabled);
    EXPECT_EQ(unavailable.sourceToolTip, u"Codex 未安装"_s);

    store.sourceActions[u"task"_s].isAvailable = true;
    EXPECT_TRUE(present(m_codex, store).sourceEnabled);
    // This flag belongs to the store and not to one task, so it disables the button although the
    // task's own action is available.
    store.sourceIsOpening = true;
    EXPECT_FALSE(present(m_codex, store).sourceEnabled) << "one opening at a time";
}

} // namespace

} // namespace taskPresentationTest
