#include "app/panel/CompactPanelModel.h"
#include "app/panel/FerrolunePanelStore.h"
#include "core/hooks/AgentHookSessionRow.h"
#include "core/localization/LuneLocalization.h"
#include "tests/app/store/CodexStoreFixture.h"
#include "tests/testsupport/panel/OffscreenScene.h"

#include <QSignalSpy>
#include <QTest>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace ferrolune::test::panelTurnTest {
namespace {

using namespace Qt::StringLiterals;

// Made before the store's fixture, so the screenshot tests in this process find a
// window-capable application.
struct GuiApplicationFirst
{
    GuiApplicationFirst() { ensureGuiApplication(); }
};

class SilentWatcher final : public CodexActivityObserving
{
public:
    void configure(QHash<QString, QString>) override {}
    void stop() override {}
};

class SilentSampler final : public CodexResourceObserving
{
public:
    void stop() override {}
};

// The real store, read by the panel as the application reads it, with the workbench never
// created: the state after an autostart. The Codex watcher and sampler report what the test says.
class PanelTurnTest : private GuiApplicationFirst, public CodexStoreFixture
{
protected:
    PanelTurnTest()
    {
        fakes.services().codexActivityFactory = [this](StoreServices::ActivityCallback callback) {
            reportActivity = std::move(callback);
            return std::make_unique<SilentWatcher>();
        };
        fakes.services().codexResourceFactory = [this](StoreServices::ResourceCallback callback) {
            reportSample = std::move(callback);
            return std::make_unique<SilentSampler>();
        };
        script({thread(1)});
        FerroluneStore& store = start();
        panel = std::make_unique<FerrolunePanelStore>(store);
        model.setClock([this] { return fakes.clock->now(); });
        model.setSettings(&fakes.settings);
        model.setStore(panel.get());
        StoreOverFakes::settle();
    }

    FerroluneStore& store() { return fakes.store(); }
    const PanelStoreState& shown() const { return model.content().store; }

    // A session of `provider` its official hook reports as running now.
    void hookReportsRunning(AgentHookProvider provider, const std::string& id)
    {
        AgentHookSessionObservation observation;
        observation.id = id;
        observation.provider = provider;
        observation.sourceSessionID = id;
        observation.phase = SessionPhase::running;
        observation.lastEventKind = AgentHookEventKind::running;
        observation.receivedAt = fakes.clock->now() - 1;
        observation.expiresAt = fakes.clock->now() + 600;
        if (!fakes.officialHooks->enabled.contains(provider))
            fakes.officialHooks->enabled.append(provider);
        fakes.officialHooks->seen.append(observation);
        fakes.officialHooks->publish(fakes.officialHooks->rows << agentHookSessionRow(observation));
    }

    void kimiQuota(bool refreshing)
    {
        AccountUsageState state;
        state.enabled = true;
        state.refreshing = refreshing;
        fakes.accountUsage->currentStates.insert(AgentProvider::kimiCode, state);
        Q_EMIT fakes.accountUsage->changed();
    }

    StoreServices::ActivityCallback reportActivity;
    StoreServices::ResourceCallback reportSample;
    std::unique_ptr<FerrolunePanelStore> panel;
    CompactPanelModel model;
};

// Every change of a source the panel shows reaches it on the store's turn, with nothing but the
// panel following the store; what it then shows is what a fresh read of the store gives.
TEST_F(PanelTurnTest, EverySourceChangeShowsWithoutTheWorkbench)
{
    // The switch to English below must be a change, whatever language the process started in.
    LuneLocalization::shared().setSelection(LuneLanguage::simplifiedChinese);
    StoreOverFakes::settle();
    const std::vector<std::pair<QString, std::function<void()>>> changes = {
        {u"a hook session starts"_s, [this] { hookReportsRunning(AgentHookProvider::kimi, "kimi-1"); }},
        {u"the language switches"_s, [] { LuneLocalization::shared().setSelection(LuneLanguage::english); }},
        {u"the language switches back"_s,
         [] { LuneLocalization::shared().setSelection(LuneLanguage::simplifiedChinese); }},
        {u"a quota read starts"_s, [this] { kimiQuota(true); }},
        {u"the quota read ends"_s, [this] { kimiQuota(false); }},
        {u"Codex connects"_s, [this] { read(); }},
        {u"Codex reports a running session"_s,
         [this] {
             ASSERT_TRUE(reportActivity);
             const Instant now = fakes.clock->now();
             reportActivity({{sessionID(1), CodexActivitySnapshot::make({.phase = SessionPhase::running,
                                                                         .lastActivityAt = now - 1,
                                                                         .observedAt = now,
                                                                         .evidenceLabel = u"log"_s})}});
         }},
        {u"a Codex process sample arrives"_s,
         [this] {
             ASSERT_TRUE(reportSample);
             AgentResourceSnapshot sample;
             sample.residentMemoryBytes = 1 << 20;
             sample.processCount = 2;
             sample.observedAt = fakes.clock->now();
             reportSample(sample);
         }},
        {u"the dsh service connects"_s,
         [this] {
             fakes.harness->isEnabled = true;
             fakes.harness->isConnected = true;
             Q_EMIT fakes.harness->changed();
         }},
        {u"session observation is switched off"_s,
         [this] { store().observationLifecycle()->configureObservation(false, true, 60); }},
        {u"the machine sleeps"_s, [this] { store().observationLifecycle()->handleSystemSleep(); }},
        {u"demo data is shown"_s, [this] { store().sessionSources()->setShowingDemoData(true); }},
    };
    for (const auto& [name, change] : changes) {
        const PanelStoreState before = shown();
        change();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown() != before; }, 5000))
            << name.toStdString() << ": the panel still shows the state before";
        StoreOverFakes::settle();
        EXPECT_EQ(shown(), panel->state(model.observedAt())) << name.toStdString();
    }
}

// The panel builds its state once per change it shows, whatever the change moved, and not for
// what only the workbench shows; it tells its views only when what they show differs, on a turn
// of the store, a renewal, a wake or a presentation change alike.
TEST_F(PanelTurnTest, ThePanelBuildsOncePerChangeItShows)
{
    QSignalSpy turns(store().publishTurn(), &PublishTurn::turned);
    QSignalSpy published(&model, &CompactPanelModel::contentChanged);
    struct Case
    {
        const char* name;
        std::function<void()> change;
        // The change reaches the panel through a turn of the store, rather than at once.
        bool turns;
        std::uint64_t builds;
        qsizetype publications;
    };
    int hooks = 0;
    const auto newHook = [&] {
        hookReportsRunning(AgentHookProvider::claude, "claude-" + std::to_string(++hooks));
    };
    const auto later = [this](double seconds) {
        return [this, seconds] {
            fakes.clock->setNow(fakes.clock->now() + seconds);
            model.renew();
        };
    };
    const bool showedQuota = model.providerGrid()->showsQuota();
    const std::vector<Case> cases = {
        {"a hook session starts", newHook, true, 1, 1},
        {"another hook session starts", newHook, true, 1, 1},
        {"the quota shows in the header",
         [&] {
             fakes.settings.configuration.quotaInHeader = !showedQuota;
             Q_EMIT fakes.settings.changed();
         },
         true, 1, 1},
        {"the workbench's search", [this] { store().sessionSources()->setSearch(u"修"_s); }, true, 0, 0},
        {"the search grows", [this] { store().sessionSources()->setSearch(u"修复"_s); }, true, 0, 0},
        {"the search is cleared", [this] { store().sessionSources()->setSearch(u""_s); }, true, 0, 0},
        {"the renewal timer with nothing changed", later(15), false, 1, 0},
        {"another renewal", later(15), false, 1, 0},
        {"the presentation revision", [this] { model.setRevision(model.revision() + 1); }, false, 1, 0},
        {"the camera width", [this] { model.setCameraWidth(model.cameraWidth() + 20); }, false, 1, 0},
        {"the top inset", [this] { model.setTopInset(model.topInset() + 4); }, false, 1, 1},
        {"the preview opens", [this] { model.setPhase(LuneCompactPhase::Preview); }, false, 1, 1},
        {"the machine sleeps", [this] { store().observationLifecycle()->handleSystemSleep(); }, true, 1, 1},
        {"it wakes", [this] { store().observationLifecycle()->handleSystemWake(); }, true, 1, 1},
        {"a wake with nothing changed", [this] { Q_EMIT panel->woke(); }, false, 1, 0},
        // The clock's advance runs the store's turn itself, before a wait could see it.
        {"the hook sessions' evidence runs out, decided by the store itself",
         [this] { fakes.clock->advance(601); }, false, 1, 1},
    };
    for (const Case& step : cases) {
        const std::uint64_t before = panel->builds();
        turns.clear();
        published.clear();
        step.change();
        if (step.turns) {
            EXPECT_TRUE(turns.wait()) << step.name << ": the store turned";
        }
        StoreOverFakes::settle();
        EXPECT_EQ(panel->builds() - before, step.builds) << step.name;
        EXPECT_EQ(published.count(), step.publications) << step.name;
    }
    EXPECT_NE(model.providerGrid()->showsQuota(), showedQuota) << "the settings change shows";
}

// The renewal timer stands still while the machine sleeps: on wake the panel renews its instant
// even when nothing it shows differs, which a turn of the store alone does not do.
TEST_F(PanelTurnTest, WakeRenewsThePanelsInstant)
{
    store().sessionSources()->setShowingDemoData(false);
    store().observationLifecycle()->handleSystemSleep();
    QSignalSpy turns(store().publishTurn(), &PublishTurn::turned);
    ASSERT_TRUE(turns.wait());
    StoreOverFakes::settle();
    const Instant slept = model.observedAt();

    fakes.clock->setNow(slept + 8 * 3600);
    turns.clear();
    Q_EMIT store().derivedStateChanged();
    ASSERT_TRUE(turns.wait());
    EXPECT_EQ(model.observedAt(), slept) << "the same state is not shown again";

    QSignalSpy woke(panel.get(), &PanelStore::woke);
    store().observationLifecycle()->handleSystemWake();
    ASSERT_TRUE(woke.wait());
    EXPECT_EQ(woke.count(), 1);
    EXPECT_EQ(model.observedAt(), slept + 8 * 3600);
}

} // namespace
} // namespace ferrolune::test::panelTurnTest
