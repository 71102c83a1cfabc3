#include "app/workbench/FerroluneWorkbenchStore.h"

#include "WorkbenchFixture.h"
#include "app/design/LuneAppSettings.h"
#include "app/store/CodexConnection.h"
#include "app/usage/UsagePageModel.h"
#include "app/workbench/BoardModel.h"
#include "app/workbench/ConversationReaderModel.h"
#include "app/workbench/PopoutChooserModel.h"
#include "app/workbench/SessionDetailModel.h"
#include "app/workbench/SessionWorkspaceModel.h"
#include "app/workbench/SourceOpeningService.h"
#include "app/workbench/WorkbenchModel.h"
#include "core/codex/cache/CodexConnectionArchive.h"
#include "core/continuity/ReminderInbox.h"
#include "core/hooks/AgentHookSessionRow.h"
#include "core/json/JsonText.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/InertServices.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <functional>

namespace ferrolune::test::ferroluneWorkbenchStoreTest {
namespace {

using namespace Qt::StringLiterals;

// The workbench over the real store, built over fakes in a temporary directory.
struct RealWorkbench
{
    TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
    FerroluneStore& store = fakes.build();
    LuneAppSettings settings{nullptr};
    FerroluneWorkbenchStore workbench{store, settings};
};

// The pages that show state texts, over the real store after `prepare` set up its files and fakes;
// the source opening is the real one, so its labels are real texts.
struct LanguagePages
{
    explicit LanguagePages(const std::function<void(StoreOverFakes&, TemporaryDirectory&)>& prepare)
    {
        prepare(fakes, directory);
        fakes.services().sourceOpeningService = [this](std::optional<AgentProvider> provider) {
            return std::make_unique<SourceOpeningService>(provider, opener, unusedWebAddress);
        };
        workbench = std::make_unique<FerroluneWorkbenchStore>(fakes.build(), settings);
        settings.configure(QString::fromStdString(directory.path()));
        // The board inspects a card in place only while the sessions page is off.
        settings.update(
            [](LuneUIConfiguration& configuration) { configuration.enabled.erase(LuneFeature::sessions); });
        window.setStore(workbench.get());
        usage.setStore(workbench.get());
        detail.setStore(workbench.get());
        detail.setSessionID(u"a"_s);
        board.setStore(workbench.get());
    }

    static QCoro::Task<QUrl> unusedWebAddress() { co_return QUrl(); }

    FerroluneStore& store() { return fakes.store(); }
    AgentSession session()
    {
        for (const AgentSession& listed : store().sessionSources()->sessions()) {
            if (listed.id == u"a"_s)
                return listed;
        }
        return {};
    }

    // The start-up reads have ended and what they changed is published; then the board shows
    // the session's card.
    bool settle()
    {
        CodexConnection& codex = *store().codexConnection();
        QSignalSpy read(&codex, &CodexConnection::codexIsRefreshingChanged);
        if (codex.codexIsRefreshing() && !read.wait())
            return false;
        StoreOverFakes::settle();
        board.activate(u"a"_s);
        return !codex.codexIsRefreshing();
    }

    TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
    RecordingUrlOpener opener;
    SourceOpeningService openingService{AgentProvider::claude, opener, unusedWebAddress};
    LuneAppSettings settings{nullptr};
    std::unique_ptr<FerroluneWorkbenchStore> workbench;
    WorkbenchModel window;
    UsagePageModel usage;
    SessionDetailModel detail;
    BoardModel board;
};

// The workspace over the real store: its list, search and selection are the store's.
TEST(FerroluneWorkbenchStore, WorkspaceFollowsTheRealStore)
{
    RealWorkbench real;
    FerroluneStore& store = real.store;
    FerroluneWorkbenchStore& workbench = real.workbench;
    store.sessionSources()->setSessions({makeSession(u"a"_s), makeSession(u"b"_s, AgentProvider::codex)});

    SessionWorkspaceModel model;
    model.setStore(&workbench);
    EXPECT_EQ(model.rowCount(), 2);
    model.setSearch(u"Codex"_s);
    EXPECT_EQ(store.sessionSources()->search(), u"Codex"_s);
    EXPECT_EQ(model.rowCount(), 1);

    QSignalSpy reveal(&model, &SessionWorkspaceModel::revealRequested);
    store.sessionSources()->setSelectedSessionID(u"b"_s);
    // The store's own changes reach the pages when the event loop turns.
    ASSERT_TRUE(reveal.wait());
    EXPECT_EQ(reveal.count(), 1);
    EXPECT_FALSE(model.expandedSessionID());
}

// Every page's intents come from a row of the table of parts; a missing row would end the
// application at the page's first intent.
TEST(FerroluneWorkbenchStore, EveryPageIsServed)
{
    RealWorkbench real;
    const WorkbenchStore& store = real.workbench;
    EXPECT_TRUE(store.find<SessionsIntents>());
    EXPECT_TRUE(store.find<BoardIntents>());
    EXPECT_TRUE(store.find<WindowIntents>());
    EXPECT_TRUE(store.find<QuickRoutesIntents>());
    EXPECT_TRUE(store.find<HookIntents>());
    EXPECT_TRUE(store.find<ConnectionsIntents>());
    EXPECT_TRUE(store.find<ConversationImportIntents>());
    EXPECT_TRUE(store.find<HarnessIntents>());
    EXPECT_TRUE(store.find<OpenCodeIntents>());
    EXPECT_TRUE(store.find<UsageIntents>());
    EXPECT_TRUE(store.find<ContinuityIntents>());
    EXPECT_TRUE(store.find<IdleProjectIntents>());
    EXPECT_TRUE(store.find<SettingsIntents>());
}

TEST(FerroluneWorkbenchStore, ConnectButtonLeavesTheFeatureRoute)
{
    TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
    FerroluneStore& store = fakes.build();
    LuneAppSettings settings(nullptr);
    settings.setFeatureRoute(LuneFeature::servers);
    FerroluneWorkbenchStore workbench(store, settings);
    workbench.sessions().showConnections();
    EXPECT_FALSE(settings.featureRoute());
    EXPECT_EQ(store.utilityPage(), WorkbenchUtilityPage::connections);
}

// The footer shows the store's own Codex status text, not an empty line.
TEST(FerroluneWorkbenchStore, CodexStatusIsTheStores)
{
    RealWorkbench real;
    FerroluneStore& store = real.store;
    FerroluneWorkbenchStore& workbench = real.workbench;
    EXPECT_FALSE(workbench.state().window.codexConnectionStatus.isEmpty());
    EXPECT_EQ(workbench.state().window.codexConnectionStatus,
              store.codexConnection()->codexConnectionStatus());
}

// The texts the state carries, as each page shows them, in the language chosen in the same turn.
// The store's start-up reads end first, so only the switch changes them.
TEST(FerroluneWorkbenchStore, StateTextsFollowTheLanguage)
{
    struct Case
    {
        const char* name;
        std::function<void(StoreOverFakes&, TemporaryDirectory&)> prepare;
        // What a page shows, and what it should show in the current language.
        std::function<QString(LanguagePages&)> shown;
        std::function<QString(LanguagePages&)> expected;
    };
    const auto outOfDemo = [](StoreOverFakes& fakes, TemporaryDirectory& directory) {
        fakes.importedLoad->archive = ImportedSessionArchive{1, {makeSession(u"a"_s)}, false};
        CodexConnectionArchive cached;
        cached.lastReadAt = 100;
        writeFile(directory.file("codex-connection.json"), dumpJson(encodeJson(cached)));
    };
    const auto codexStatus = [](LanguagePages& pages) {
        return pages.store().codexConnection()->codexConnectionStatus();
    };
    const auto openLabel = [](LanguagePages& pages) {
        return pages.openingService.action(pages.session()).label;
    };
    const auto unreadableImports = [](StoreOverFakes& fakes, TemporaryDirectory&) {
        fakes.importedLoad->unreadable = true;
    };
    const QString importError = u"导入记录暂时无法读取，原文件已保留；修复前不会覆盖。"_s;
    const Case cases[] = {
        {"footer's Codex status", outOfDemo,
         [](LanguagePages& pages) { return pages.window.footer().codexStatus; }, codexStatus},
        {"usage page's Codex line", outOfDemo,
         [](LanguagePages& pages) { return pages.usage.codexLine().status; },
         [&](LanguagePages& pages) { return u"Codex · "_s + codexStatus(pages); }},
        {"session details' open button", outOfDemo,
         [](LanguagePages& pages) { return pages.detail.detail().open.label; }, openLabel},
        {"board's open button", outOfDemo,
         [](LanguagePages& pages) { return pages.board.inspection().sourceLabel; }, openLabel},
        {"reminder storage error",
         [](StoreOverFakes& fakes, TemporaryDirectory& directory) {
             writeFile(directory.file("reminder-acknowledgements.json"), "not json");
             fakes.services().reminderInbox = [](const QString& file) {
                 return std::make_unique<ReminderInbox>(file);
             };
         },
         [](LanguagePages& pages) { return pages.window.footer().reminderText; },
         [](LanguagePages&) { return LuneL(u"提醒状态暂不可用"_s); }},
        {"import storage error in the banners", unreadableImports,
         [](LanguagePages& pages) { return pages.window.banners().value(0); },
         [&](LanguagePages&) { return LuneL(importError); }},
    };
    LuneLocalization& localization = LuneLocalization::shared();
    const LuneLanguage before = localization.selection();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        localization.setSelection(LuneLanguage::simplifiedChinese);
        LanguagePages pages(c.prepare);
        ASSERT_TRUE(pages.settle());
        const QString chinese = c.shown(pages);
        ASSERT_EQ(chinese, c.expected(pages));

        localization.setSelection(LuneLanguage::english);
        const QString english = c.shown(pages);
        EXPECT_NE(english, chinese);
        EXPECT_EQ(english, c.expected(pages));
        localization.setSelection(LuneLanguage::simplifiedChinese);
        EXPECT_EQ(c.shown(pages), chinese);
    }
    localization.setSelection(before);
}

// A page change, then a utility page asked for in the same turn: the pages leave the utility page
// on a page change, so the two must reach them in their order and the utility page stays.
TEST(FerroluneWorkbenchStore, AUtilityPageAskedForAfterAPageChangeStays)
{
    RealWorkbench real;
    FerroluneStore& store = real.store;
    FerroluneWorkbenchStore& workbench = real.workbench;
    WorkbenchModel window;
    window.setStore(&workbench);

    store.showPage(WorkbenchPage::continuity);
    store.setUtilityPage(WorkbenchUtilityPage::connections);
    StoreOverFakes::settle();
    EXPECT_EQ(store.utilityPage(), WorkbenchUtilityPage::connections);
    EXPECT_EQ(window.sidebarSelection(), u"connections"_s);

    // The other order: the page change leaves the utility page.
    store.showPage(WorkbenchPage::usage);
    StoreOverFakes::settle();
    EXPECT_FALSE(store.utilityPage());
}

// Every way of opening a page, from the sidebar, the navigation, a page, the panel, the first run
// or a reminder, marks that page's sidebar entry and no other, whatever was shown before.
TEST(FerroluneWorkbenchStore, TheSidebarMarksThePageShownWhateverOpenedIt)
{
    using Page = WorkbenchPage;
    using Utility = WorkbenchUtilityPage;
    // The store and the workbench share the settings, as in the application.
    TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
    LuneAppSettings settings{nullptr};
    fakes.services().settings = &settings;
    FerroluneStore& store = fakes.build();
    FerroluneWorkbenchStore workbench{store, settings};
    WorkbenchModel window;
    window.setStore(&workbench);
    store.sessionSources()->setShowingDemoData(false);
    store.sessionSources()->setSessions({makeSession(u"s"_s)});
    ContinuityRecord record;
    record.id = u"r"_s;
    record.title = u"r"_s;
    ASSERT_TRUE(store.continuityRecords()->persist({record}, store.continuityRecords()->preferences()));

    struct Opener
    {
        QString name;
        QString marked;
        std::function<void()> open;
    };
    const auto page = [&](Page shown) { return [&store, shown] { store.showPage(shown); }; };
    QList<Opener> openers{
        {u"sidebar connect"_s, u"connections"_s, [&] { window.showConnections(); }},
        {u"sidebar pick up later"_s, u"continuity"_s, [&] { window.showContinuity(); }},
        {u"sidebar guide"_s, u"gettingStarted"_s, [&] { window.showGuide(); }},
        {u"segment usage"_s, u"usage"_s, [&] { window.selectSegment(u"usage"_s); }},
        {u"segment sessions"_s, u"sessions"_s, [&] { window.selectSegment(u"sessions"_s); }},
        {u"segment pick up later"_s, u"continuity"_s, [&] { window.selectSegment(u"continuity"_s); }},
        {u"empty sessions page connect"_s, u"connections"_s, [&] { workbench.sessions().showConnections(); }},
        {u"board opens a session"_s, u"sessions"_s, [&] { workbench.board().openSession(u"s"_s); }},
        {u"panel usage"_s, u"usage"_s, page(Page::usage)},
        {u"panel sessions"_s, u"sessions"_s, page(Page::sessions)},
        {u"panel board page"_s, u"sessions"_s, page(Page::board)},
        {u"panel pick up later"_s, u"continuity"_s, page(Page::continuity)},
        {u"panel connect"_s, u"connections"_s,
         [&] {
             settings.setFeatureRoute(std::nullopt);
             store.setUtilityPage(Utility::connections);
         }},
        {u"first run"_s, u"gettingStarted"_s, [&] { store.setUtilityPage(Utility::gettingStarted); }},
        {u"reminder or notification"_s, u"continuity"_s,
         [&] { store.continuityRecords()->openRecord(u"r"_s); }},
    };
    for (const LuneFeature feature : allLuneFeatures) {
        const QString raw = QString::fromLatin1(rawValue(feature));
        openers.append({u"sidebar "_s + raw, raw, [&window, raw] { window.chooseFeature(raw); }});
    }

    for (const Opener& before : openers) {
        for (const Opener& opener : openers) {
            SCOPED_TRACE((before.name + u" then "_s + opener.name).toStdString());
            before.open();
            StoreOverFakes::settle();
            opener.open();
            StoreOverFakes::settle();
            EXPECT_EQ(window.sidebarSelection(), opener.marked);
        }
    }
}

// A watched session carries its facts while listed; once the list drops it, no action outlives it.
TEST(FerroluneWorkbenchStore, ActionOfASessionNoLongerListed)
{
    RealWorkbench real;
    FerroluneStore& store = real.store;
    FerroluneWorkbenchStore& workbench = real.workbench;
    store.sessionSources()->setSessions({makeSession(u"gone"_s)});
    workbench.sessions().watchSession(u"gone"_s);
    EXPECT_TRUE(workbench.state().detail.facts.contains(u"gone"_s));

    store.sessionSources()->setSessions({makeSession(u"other"_s)});
    const SourceOpenAction action = workbench.state().detail.factsOf(u"gone"_s).sourceAction;
    EXPECT_FALSE(workbench.state().detail.facts.contains(u"gone"_s));
    EXPECT_FALSE(action.isAvailable);
    EXPECT_FALSE(action.destination);
}

// A change of the store that touches nothing the workbench shows publishes nothing, so no model
// redraws; a change of the search redraws the list alone.
TEST(FerroluneWorkbenchStore, PublishesOnlyWhatChanged)
{
    TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
    FerroluneStore& store = fakes.build();
    LuneAppSettings settings(nullptr);
    settings.configure(QString::fromStdString(directory.path()));
    FerroluneWorkbenchStore workbench(store, settings);
    AgentSession talk = makeSession(u"a"_s);
    talk.messages = {{.id = u"m"_s, .role = ConversationMessage::Role::user, .text = u"hello"_s}};
    store.sessionSources()->setSessions({talk, makeSession(u"b"_s, AgentProvider::codex)});

    SessionWorkspaceModel list;
    list.setStore(&workbench);
    PopoutChooserModel chooser;
    chooser.setStore(&workbench);
    ConversationReaderModel reader;
    reader.setStore(&workbench);
    reader.setSessionID(u"a"_s);
    WorkbenchModel window;
    window.setStore(&workbench);
    BoardModel board;
    board.setStore(&workbench);
    ASSERT_EQ(list.rowCount(), 2);
    ASSERT_EQ(reader.rowCount(), 1);
    // The start-up reads land first: their results are changes of their own.
    ASSERT_TRUE(fakes.waitForCacheLoad());
    StoreOverFakes::settle();

    QSignalSpy published(&workbench, &WorkbenchStore::stateChanged);
    QSignalSpy listResets(&list, &QAbstractItemModel::modelReset);
    QSignalSpy listPage(&list, &SessionWorkspaceModel::pageChanged);
    QSignalSpy chooserResets(&chooser, &QAbstractItemModel::modelReset);
    QSignalSpy readerResets(&reader, &QAbstractItemModel::modelReset);
    QSignalSpy windowContent(&window, &WorkbenchModel::contentChanged);
    QSignalSpy columns(&board, &BoardModel::columnsChanged);
    const std::vector<QSignalSpy*> redraws{&listResets,   &listPage,      &chooserResets,
                                           &readerResets, &windowContent, &columns};

    QSignalSpy settingsChanged(&settings, &LuneAppSettings::settingsDidChange);
    settings.update([](LuneUIConfiguration& value) { value.glassDepth = 0.5; });
    ASSERT_EQ(settingsChanged.count(), 1);
    Q_EMIT store.derivedStateChanged();
    store.sessionSources()->setSessions(store.sessionSources()->sessions());
    // The state is built again when the event loop turns, and found unchanged.
    QCoreApplication::processEvents();
    EXPECT_EQ(published.count(), 0);
    for (const QSignalSpy* spy : redraws)
        EXPECT_EQ(spy->count(), 0) << spy->signal().toStdString();

    workbench.sessions().setSearch(u"Codex"_s);
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(listResets.count(), 1);
    EXPECT_EQ(list.rowCount(), 1);
    for (const QSignalSpy* spy : {&chooserResets, &readerResets, &windowContent, &columns})
        EXPECT_EQ(spy->count(), 0) << spy->signal().toStdString();
}

// A hook observation the state machine cannot vouch for is not "in progress" anywhere.
TEST(FerroluneWorkbenchStore, UncertainHookRowIsNotInProgress)
{
    RealWorkbench real;
    FerroluneStore& store = real.store;
    FerroluneWorkbenchStore& workbench = real.workbench;
    AgentHookSessionObservation observation;
    observation.id = "claude:1";
    observation.sourceSessionID = "source";
    observation.phase = SessionPhase::running;
    observation.uncertainty = AgentHookObservationUncertainty::noRunSignal;
    store.sessionSources()->setSessions({agentHookSessionRow(observation)});

    SessionWorkspaceModel model;
    model.setStore(&workbench);
    EXPECT_EQ(model.data(model.index(0), SessionWorkspaceModel::PhaseRole).toString(), u"unknown"_s);
    model.selectFilter(u"进行中"_s);
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
} // namespace ferrolune::test::ferroluneWorkbenchStoreTest
