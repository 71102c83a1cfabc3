/*
 * Checks the model that shows one conversation's messages, and the chooser that lists sessions for
 * the popout. A reader is bound to a store and a session id, then derives its rows by dropping
 * command markup, applying the query and cutting long texts. Reading newer history goes back to
 * the store as an intent, and one load in progress blocks every reader on that store. Expected
 * texts are mostly Chinese, so the fixture fixes the shared language before each test.
 */
#include "app/workbench/ConversationReaderModel.h"

#include "WorkbenchFixture.h"
#include "app/workbench/PopoutChooserModel.h"
#include "app/workbench/SessionWorkspaceModel.h"
#include "core/localization/LuneLocalization.h"

#include <QSignalSpy>
#include <iterator>

namespace ferrolune::test::conversationReaderModelTest {
namespace {

using namespace Qt::StringLiterals;

// The `codex-live:` prefix followed by a thread's UUID is what makes the read button appear; an id
// such as `codex-thread` gets none.
const QString liveA = u"codex-live:11111111-2222-3333-4444-555555555555"_s;
const QString liveB = u"codex-live:66666666-7777-8888-9999-aaaaaaaaaaaa"_s;

ConversationMessage message(const QString& id, ConversationMessage::Role role, const QString& text)
{
    ConversationMessage result;
    result.id = id;
    result.role = role;
    result.text = text;
    return result;
}

// The texts as a view would get them, after filtering and cutting, in row order.
QStringList texts(const ConversationReaderModel& model)
{
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row)
        result << model.data(model.index(row), ConversationReaderModel::TextRole).toString();
    return result;
}

class ConversationReaderModelTest : public WorkbenchTest
{
protected:
    // The language is shared by the whole process, so it is set before every test instead of
    // relying on what an earlier one left.
    void SetUp() override { LuneLocalization::shared().setSelection(LuneLanguage::simplifiedChinese); }
};

TEST_F(ConversationReaderModelTest, ReadButtonOnlyForLiveCodexIdsAndBusyEverywhereWhileOneReads)
{
    store->next.sessions.sessions = {makeSession(liveA, AgentProvider::codex),
                                     makeSession(liveB, AgentProvider::codex),
                                     makeSession(u"codex-thread"_s, AgentProvider::codex)};
    // All three sessions may read their history, which leaves the form of the id as the only
    // reason for `other` to lack the button.
    for (const QString& id : {liveA, liveB, u"codex-thread"_s})
        store->next.detail.facts[id].canReadHistory = true;
    ConversationReaderModel a, b, other;
    a.setStore(store.get());
    a.setSessionID(liveA);
    b.setStore(store.get());
    b.setSessionID(liveB);
    other.setStore(store.get());
    other.setSessionID(u"codex-thread"_s);

    EXPECT_TRUE(a.showsReadButton());
    EXPECT_FALSE(other.showsReadButton());
    EXPECT_TRUE(a.readEnabled());

    // The state holds a single loading id. Both readers are disabled by it, but only the one whose
    // id matches changes its title.
    store->next.detail.historyLoadingSessionID = liveA;
    store->publish();
    EXPECT_FALSE(a.readEnabled());
    EXPECT_FALSE(b.readEnabled());
    EXPECT_EQ(a.readTitle(), u"读取中…"_s);
    EXPECT_EQ(b.readTitle(), u"读取最新正文"_s);

    // Called although the button is disabled: the model itself must refuse, so no intent may be
    // recorded.
    b.readLatest();
    EXPECT_FALSE(store->calls.contains({WorkbenchIntent::loadCodexHistory, {liveB}}));
    store->next.detail.historyLoadingSessionID.reset();
    store->publish();
    b.readLatest();
    EXPECT_TRUE(store->calls.contains({WorkbenchIntent::loadCodexHistory, {liveB}}));
}

TEST_F(ConversationReaderModelTest, CutsAtTheLimitByUserPerceivedCharacters)
{
    // It takes eight UTF-16 units, so a cut by `QString` length would split it or count it as
    // eight characters.
    const QString family = u"👨‍👩‍👧"_s; // one character of five code points
    // With a limit of 4, "abc" plus the family is exactly 4 and stays whole; a further "d" is the
    // fifth and is cut. After "abcd" the family is the fifth character and goes as a unit. Markup
    // counts like any text, so `<img src=x>` becomes `<img`.
    const struct
    {
        const char* name;
        QString text;
        QString shown;
        bool collapsed;
    } cases[] = {
        {"exactlyTheLimit", u"abc"_s + family, u"abc"_s + family, false},
        {"oneMore", u"abc"_s + family + u"d"_s, u"abc"_s + family, true},
        {"cutBeforeTheSequence", u"abcd"_s + family, u"abcd"_s, true},
        {"markupStaysText", u"<img src=x>"_s, u"<img"_s, true},
    };
    store->next.settings.messageLimit = 4;
    for (const auto& c : cases) {
        // State and model are new for each case, so no publish is needed and nothing carries over
        // from the case before.
        auto session = makeSession(u"s"_s);
        session.messages = {message(u"m"_s, ConversationMessage::Role::user, c.text)};
        store->next.sessions.sessions = {session};
        ConversationReaderModel model;
        model.setStore(store.get());
        model.setSessionID(u"s"_s);
        ASSERT_EQ(model.rowCount(), 1) << c.name;
        EXPECT_EQ(texts(model), QStringList{c.shown}) << c.name;
        EXPECT_EQ(model.data(model.index(0), ConversationReaderModel::CollapsedRole).toBool(), c.collapsed)
            << c.name;
    }
}

TEST_F(ConversationReaderModelTest, FiltersByQueryAndFollowsTheStoreList)
{
    auto session = makeSession(u"s"_s, AgentProvider::claude);
    session.messages = {message(u"1"_s, ConversationMessage::Role::user, u"Fix the Parser"_s),
                        message(u"2"_s, ConversationMessage::Role::assistant, u"done"_s)};
    store->next.sessions.sessions = {session};
    ConversationReaderModel model;
    model.setStore(store.get());
    model.setSessionID(u"s"_s);
    // A user's message is labelled with the localized "you", an agent's message with the name of
    // the session's provider.
    EXPECT_EQ(model.data(model.index(0), ConversationReaderModel::SpeakerRole).toString(), u"你"_s);
    EXPECT_EQ(model.data(model.index(1), ConversationReaderModel::SpeakerRole).toString(),
              AgentProvider::claude.name());

    // The lower-case query finds "Parser", so matching ignores case. The hint stays empty as long
    // as a row is left.
    model.setQuery(u"parser"_s);
    EXPECT_EQ(texts(model), QStringList{u"Fix the Parser"_s});
    EXPECT_TRUE(model.noMatchText().isEmpty());
    model.setQuery(u"nothing"_s);
    EXPECT_EQ(model.rowCount(), 0);
    // Messages are counted before the query is applied. That separates an empty conversation from
    // a search without a match.
    EXPECT_TRUE(model.hasMessages());
    EXPECT_EQ(model.noMatchText(), u"没有匹配的内容"_s);

    store->next.sessions.sessions.clear();
    store->publish();
    EXPECT_FALSE(model.available());
    // The reader keeps its session id while the session is gone, so it becomes available again
    // without another `setSessionID`.
    store->next.sessions.sessions = {session};
    store->publish();
    EXPECT_TRUE(model.available());
}

// What Claude Code writes into the user's turn for a command is no message, as it is no title;
// the agent's own text and a prompt that merely mentions or starts with markup stay.
TEST_F(ConversationReaderModelTest, CommandMarkupInTheUsersTurnIsNotShown)
{
    auto session = makeSession(u"s"_s, AgentProvider::claude);
    // Messages 1, 5, 6 and 7 are the ones to drop; the first shows that leading blank space does
    // not hide the markup. Message 2 has its tag in mid-sentence, 3 comes from the agent, 4 starts
    // with an ordinary HTML tag, and 8 shows that an underscore in the opening tag is not enough.
    session.messages = {
        message(
            u"1"_s, ConversationMessage::Role::user,
            u"\n  <command-message>init is analyzing…</command-message>\n<command-name>/init</command-name>"_s),
        message(u"2"_s, ConversationMessage::Role::user, u"Why does <div> wrap?"_s),
        message(u"3"_s, ConversationMessage::Role::assistant, u"<b>Because</b>"_s),
        message(u"4"_s, ConversationMessage::Role::user, u"<img src=x> breaks the page"_s),
        message(u"5"_s, ConversationMessage::Role::user, u"<system-reminder>x</system-reminder>"_s),
        // Codex's context turns, tags joined by underscores.
        message(u"6"_s, ConversationMessage::Role::user,
                u"<environment_context>\n  <cwd>/src</cwd>\n</environment_context>"_s),
        message(u"7"_s, ConversationMessage::Role::user, u"<user_instructions>x</user_instructions>"_s),
        message(u"8"_s, ConversationMessage::Role::user, u"<file_name> is unset"_s)};
    store->next.sessions.sessions = {session};
    ConversationReaderModel model;
    model.setStore(store.get());
    model.setSessionID(u"s"_s);
    EXPECT_EQ(texts(model), (QStringList{u"Why does <div> wrap?"_s, u"<b>Because</b>"_s,
                                         u"<img src=x> breaks the page"_s, u"<file_name> is unset"_s}));
    EXPECT_TRUE(model.hasMessages());

    // Only the agent's own records: a conversation without messages, not a search that found none.
    session.messages = {session.messages.at(0), session.messages.at(4), session.messages.at(5)};
    // What is left are messages 1, 5 and 6, all of them hidden ones.
    store->next.sessions.sessions = {session};
    store->publish();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.hasMessages());
    // Even with a query set there is nothing to search, so the no-match hint must stay empty.
    model.setQuery(u"x"_s);
    EXPECT_TRUE(model.noMatchText().isEmpty());
}

TEST_F(ConversationReaderModelTest, ReadLineErrorAndEmptyDetail)
{
    auto workBuddy = makeSession(u"w"_s, AgentProvider::workBuddy);
    auto claude = makeSession(u"c"_s, AgentProvider::claude);
    store->next.sessions.sessions = {workBuddy, claude};
    // Zero is a valid time of reading, not a missing one: `c` gets a read line, while `w`, which
    // has no facts, gets none.
    store->next.detail.facts[u"c"_s].historyReadAt = 0;
    store->next.detail.facts[u"c"_s].historyHasMore = true;
    store->next.detail.facts[u"c"_s].historyError = u"<b>x</b>"_s;
    ConversationReaderModel w, c;
    w.setStore(store.get());
    w.setSessionID(u"w"_s);
    c.setStore(store.get());
    c.setSessionID(u"c"_s);
    EXPECT_TRUE(w.emptyDetail().startsWith(u"WorkBuddy"_s));
    EXPECT_NE(c.emptyDetail(), w.emptyDetail());
    EXPECT_TRUE(w.readLine().isEmpty());
    EXPECT_TRUE(c.readLine().startsWith(u"读取于 "_s));
    EXPECT_TRUE(c.partialHistory());
    EXPECT_EQ(c.errorText(), u"<b>x</b>"_s);
}

// The empty reader's hint names only a button the window offers enabled.
TEST_F(ConversationReaderModelTest, EmptyDetailNamesOnlyWhatCanBePressed)
{
    // `readable` decides whether the session's facts allow reading its history; `detail` is the
    // whole hint expected.
    struct Case
    {
        const char* name;
        AgentSession session;
        bool readable;
        QString detail;
    };
    // Same id as the first two cases, so only the demo flag can take away the return to the
    // source.
    AgentSession demo = makeSession(liveA, AgentProvider::codex);
    demo.isDemo = true;
    // Reading needs both the permission and a live Codex id, so the `dsh` session is offered only
    // the return although it is readable. The demo has nowhere to return to, and the last session
    // has neither way.
    const Case cases[] = {
        {"read and return", makeSession(liveA, AgentProvider::codex), true,
         u"点击读取最新正文，或返回来源查看。"_s},
        {"return only", makeSession(liveA, AgentProvider::codex), false, u"返回来源查看正文。"_s},
        {"return without a thread", makeSession(u"dsh"_s, AgentProvider::deepSeekHarness), true,
         u"返回来源查看正文。"_s},
        {"read only", demo, true, u"点击读取最新正文。"_s},
        {"neither", makeSession(u"c"_s, AgentProvider::claude), true, u"请在来源应用中查找这条对话。"_s},
    };
    for (const Case& testCase : cases) {
        store->next.sessions.sessions = {testCase.session};
        // Several cases share `liveA`. Without clearing, the permission given in the first would
        // still hold in "return only".
        store->next.detail.facts.clear();
        if (testCase.readable)
            store->next.detail.facts[testCase.session.id].canReadHistory = true;
        ConversationReaderModel model;
        model.setStore(store.get());
        model.setSessionID(testCase.session.id);
        EXPECT_EQ(model.emptyDetail(), testCase.detail) << testCase.name;
    }
}

// `listed` is a static function of sessions, query and maximum count, so no store is needed. An
// empty query matches everything, matching ignores case, and the maximum keeps the first entries:
// 1 leaves only session "1", 0 leaves none.
TEST(PopoutChooserModelTest, ListRule)
{
    auto claudeFix = makeSession(u"1"_s, AgentProvider::claude);
    claudeFix.title = u"fix bug"_s;
    auto codexDocs = makeSession(u"2"_s, AgentProvider::codex);
    codexDocs.title = u"write docs"_s;
    const QList<AgentSession> sessions{claudeFix, codexDocs};
    const QString codexName = AgentProvider::codex.name();

    const auto ids = [](const QList<AgentSession>& listed) {
        QStringList result;
        for (const auto& session : listed)
            result << session.id;
        return result;
    };
    EXPECT_EQ(ids(PopoutChooserModel::listed(sessions, {}, 100)), (QStringList{u"1"_s, u"2"_s}));
    EXPECT_EQ(ids(PopoutChooserModel::listed(sessions, codexName.toUpper(), 100)), QStringList{u"2"_s});
    // The end of the title and the start of the agent's name, joined.
    EXPECT_EQ(ids(PopoutChooserModel::listed(sessions, u"docs"_s + codexName.left(2), 100)),
              QStringList{u"2"_s});
    EXPECT_EQ(ids(PopoutChooserModel::listed(sessions, {}, 1)), QStringList{u"1"_s});
    EXPECT_TRUE(PopoutChooserModel::listed(sessions, {}, 0).isEmpty());
}

TEST_F(ConversationReaderModelTest, ChooserPlaceholderOnlyForAnEmptyStore)
{
    PopoutChooserModel chooser;
    chooser.setStore(store.get());
    EXPECT_TRUE(chooser.showsPlaceholder());
    store->next.sessions.sessions = {makeSession(u"a"_s)};
    store->publish();
    chooser.setSearch(u"zzz"_s);
    // No row is shown here either, but the store has a session, so the placeholder must not
    // appear.
    EXPECT_EQ(chooser.rowCount(), 0);
    EXPECT_FALSE(chooser.showsPlaceholder());
    // `open` takes a row number, so the search is cleared first to bring the session back as row
    // 0.
    chooser.setSearch({});
    chooser.open(0);
    EXPECT_TRUE(store->calls.contains({WorkbenchIntent::openPopout, {u"a"_s}}));
}

// An imported copy listed beside its source's log, and an example, are told apart in the
// chooser as in the session list, in either language and after a switch.
TEST_F(ConversationReaderModelTest, ChooserMarksRowsAsTheSessionListDoes)
{
    AgentSession log = makeSession(u"claude:5a4b3c2d"_s);
    log.title = u"修复导入 fix the import"_s;
    AgentSession copy = log;
    copy.id = u"imported:5a4b3c2d"_s;
    copy.evidence = EvidenceKind::imported;
    AgentSession example = makeSession(u"demo-1"_s, AgentProvider::codex);
    example.isDemo = true;
    // The marker expected for a session in each language; the session's own log has none.
    struct Row
    {
        AgentSession session;
        QString chinese;
        QString english;
    };
    const Row rows[] = {
        {log, {}, {}},
        {copy, u"已导入"_s, u"Imported"_s},
        {example, u"示例"_s, u"Example"_s},
    };
    // Added in the order of `rows`, which lets the loop below compare row `index` with
    // `rows[index]`.
    for (const Row& row : rows)
        store->next.sessions.sessions.append(row.session);
    store->publish();
    PopoutChooserModel chooser;
    chooser.setStore(store.get());
    SessionWorkspaceModel sessions;
    sessions.setStore(store.get());
    // Fatal on failure, since a surplus row would index past the end of `rows`.
    ASSERT_EQ(chooser.rowCount(), std::size(rows));
    ASSERT_EQ(sessions.rowCount(), std::size(rows));
    // The fixture starts in Chinese, so taking English first makes both passes a real change of
    // language.
    for (const LuneLanguage language : {LuneLanguage::english, LuneLanguage::simplifiedChinese}) {
        // Made anew in each pass and before the switch, so it counts only the signals that this
        // switch causes.
        QSignalSpy changed(&chooser, &QAbstractItemModel::dataChanged);
        LuneLocalization::shared().setSelection(language);
        EXPECT_FALSE(changed.isEmpty()) << "the drawn markers follow the switch";
        for (int index = 0; index < chooser.rowCount(); ++index) {
            const Row& row = rows[index];
            const QModelIndex at = chooser.index(index);
            EXPECT_EQ(at.data(PopoutChooserModel::SessionIdRole).toString(), row.session.id);
            EXPECT_EQ(at.data(PopoutChooserModel::MarkerRole).toString(),
                      language == LuneLanguage::english ? row.english : row.chinese)
                << row.session.id.toStdString();
            // Also compared with the session list's own model, so the two cannot drift apart even
            // if both expected texts were changed.
            EXPECT_EQ(at.data(PopoutChooserModel::MarkerRole).toString(),
                      sessions.index(index).data(SessionWorkspaceModel::MarkerRole).toString());
        }
    }
}

} // namespace
} // namespace ferrolune::test::conversationReaderModelTest
