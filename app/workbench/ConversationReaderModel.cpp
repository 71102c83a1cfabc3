/*
 * Presents one session's messages as a flat list, with the texts and button states around it.
 * shown() gathers what the reader needs from the store into one value, and the getters answer from
 * that copy in m_shown. A store change is compared with it: an equal value is ignored, a change of
 * header facts only emits stateChanged, and a changed session or limit rebuilds the rows through
 * refresh. A new session id, a new query and a language change go through refresh too. The two
 * actions test their button's condition again before they ask the store.
 */
#include "app/workbench/ConversationReaderModel.h"

#include "app/design/LuneDateTexts.h"
#include "app/workbench/WorkbenchStoreFollower.h"
#include "core/codex/appserver/CodexReadOnlyClient.h"
#include "core/conversations/ConversationTranscript.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"
#include "core/model/AgentCatalog.h"
#include "core/sessions/common/SessionText.h"

#include <algorithm>

namespace ferrolune {

using namespace Qt::StringLiterals;

ConversationReaderModel::ConversationReaderModel(QObject* parent) : QAbstractListModel(parent)
{
    // The header's texts are in the interface language.
    connect(&LuneLocalization::shared(), &LuneLocalization::revisionChanged, this,
            &ConversationReaderModel::refresh);
}

void ConversationReaderModel::setStore(WorkbenchStore* store)
{
    if (!followStore(this, m_store, store,
                     parts<&WorkbenchState::sessions, &WorkbenchState::settings, &WorkbenchState::detail>,
                     &ConversationReaderModel::storeDidChange))
        return;
    m_watch.watch(m_store, m_sessionID);
    Q_EMIT storeChanged();
    refresh();
}

ConversationReaderModel::~ConversationReaderModel()
{
    // Ending the watch publishes a state this object must no longer hear.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_watch.reset();
}

ConversationReaderModel::Shown ConversationReaderModel::shown() const
{
    Shown shown;
    if (!m_store)
        return shown;
    const WorkbenchState& state = m_store->state();
    const QList<AgentSession>& sessions = state.sessions.sessions;
    const auto found = std::find_if(sessions.cbegin(), sessions.cend(), [this](const AgentSession& session) {
        return session.id == m_sessionID;
    });
    if (found != sessions.cend())
        shown.session = *found;
    // Read even when the session was not found; the getters that depend on a session test for it
    // themselves.
    shown.messageLimit = state.settings.messageLimit;
    shown.clock = state.settings.clock;
    shown.historyLoadingSessionID = state.detail.historyLoadingSessionID;
    shown.facts = state.detail.factsOf(m_sessionID);
    return shown;
}

void ConversationReaderModel::storeDidChange()
{
    Shown next = shown();
    if (next == m_shown)
        return;
    // Only a changed session or limit changes the rows.
    if (next.session == m_shown.session && next.messageLimit == m_shown.messageLimit) {
        // Resetting the model makes a view rebuild its items, so a new clock format, loading state
        // or fact replaces only the copy and leaves the list alone.
        m_shown = std::move(next);
        Q_EMIT stateChanged();
        return;
    }
    refresh();
}

void ConversationReaderModel::setSessionID(const QString& id)
{
    if (m_sessionID == id)
        return;
    // The id changes before the watch moves, so a state published meanwhile is looked up under the
    // new id.
    m_sessionID = id;
    m_watch.watch(m_store, m_sessionID);
    Q_EMIT sessionIDChanged();
    refresh();
}

void ConversationReaderModel::setQuery(const QString& query)
{
    if (m_query == query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    refresh();
}

void ConversationReaderModel::refresh()
{
    m_shown = shown();
    // m_rows may change only between the begin and end calls, since views rely on rowCount and
    // data staying consistent outside them. m_shown can be replaced earlier because neither of
    // those reads it.
    beginResetModel();
    m_rows.clear();
    if (m_shown.session) {
        const int limit = static_cast<int>(m_shown.messageLimit);
        const QString you = LuneL(u"你"_s);
        const QString agent = m_shown.session->provider.name();
        for (const auto& message : std::as_const(m_shown.session->messages)) {
            if (!ConversationTranscript::shows(message))
                continue;
            // Searches the whole text and not the cut one: with a limit of 100, a match at
            // character 500 keeps the message although the shown part ends before it. Case is
            // ignored.
            if (!m_query.isEmpty() && !message.text.contains(m_query, Qt::CaseInsensitive))
                continue;
            // With a limit of 100, a text of 100 characters is shown whole; one of 101 is cut to
            // 100 and marked collapsed. Count and cut both come from SessionText, because
            // QString's own size counts UTF-16 units.
            const bool collapsed = SessionText::characterCount(message.text) > limit;
            m_rows.append({message.id, message.role == ConversationMessage::Role::user ? you : agent,
                           collapsed ? SessionText::prefixCharacters(message.text, limit) : message.text,
                           collapsed});
        }
    }
    endResetModel();
    Q_EMIT stateChanged();
}

bool ConversationReaderModel::hasMessages() const
{
    return m_shown.session && std::any_of(m_shown.session->messages.cbegin(),
                                          m_shown.session->messages.cend(), &ConversationTranscript::shows);
}

QString ConversationReaderModel::provider() const
{
    return m_shown.session ? m_shown.session->provider.rawValue() : QString();
}

QString ConversationReaderModel::providerName() const
{
    return m_shown.session ? m_shown.session->provider.name() : QString();
}

bool ConversationReaderModel::showsReadButton() const
{
    // Besides a session being found, only its id decides: without a Codex thread id in it there is
    // nothing for readLatest to load.
    return m_shown.session && CodexReadOnlyClient::threadID(m_sessionID).has_value();
}

bool ConversationReaderModel::readEnabled() const
{
    // A load of any session disables the button, not just one of this session.
    return showsReadButton() && m_shown.facts.canReadHistory && !m_shown.historyLoadingSessionID.has_value();
}

bool ConversationReaderModel::returnEnabled() const
{
    return m_shown.session && m_shown.facts.sourceAction.isAvailable;
}

QString ConversationReaderModel::readTitle() const
{
    // Compares ids, so while another session loads the button is disabled but keeps its usual
    // title. An empty optional equals no string, so without a load this is false.
    const bool reading = m_store && m_shown.historyLoadingSessionID == m_sessionID;
    return reading ? LuneL(u"读取中…"_s) : LuneL(u"读取最新正文"_s);
}

QString ConversationReaderModel::readLine() const
{
    if (!m_shown.session)
        return {};
    const auto& readAt = m_shown.facts.historyReadAt;
    return readAt
               ? LuneL(u"读取于 "_s) + LuneDateTexts::dateTime(*readAt, m_shown.clock,
                                                               LuneLocalization::shared().resolvedLanguage())
               : QString();
}

bool ConversationReaderModel::partialHistory() const
{
    return m_shown.session && m_shown.facts.historyHasMore;
}

QString ConversationReaderModel::errorText() const
{
    if (!m_shown.session)
        return {};
    const auto& error = m_shown.facts.historyError;
    // Translated when read, so the stateChanged that follows a language change is enough to show
    // the error in the new language.
    return error ? LuneLocalization::shared().display(*error) : QString();
}

QString ConversationReaderModel::emptyDetail() const
{
    if (!m_shown.session)
        return {};
    // Tested first, so this answer wins even when the source could be opened.
    if (AgentCatalog::descriptor(m_shown.session->provider).reader == AgentDescriptor::Reader::workBuddy)
        return LuneL(u"WorkBuddy 当前只提供对话目录，可返回来源继续。"_s);
    // The hint names only buttons that can be pressed; with none, why the source cannot open.
    const bool canRead = showsReadButton() && m_shown.facts.canReadHistory;
    // Unlike readEnabled, canRead leaves out a running load, so the hint does not change while a
    // history is being read.
    const bool canReturn = returnEnabled();
    if (canRead && canReturn)
        return LuneL(u"点击读取最新正文，或返回来源查看。"_s);
    if (canRead)
        return LuneL(u"点击读取最新正文。"_s);
    if (canReturn)
        return LuneL(u"返回来源查看正文。"_s);
    return m_shown.facts.sourceAction.detail;
}

QString ConversationReaderModel::noMatchText() const
{
    // All three conditions are needed: without a query, or in a conversation with nothing to show,
    // an empty list is not a failed search, and emptyDetail has the text for the latter.
    return m_rows.isEmpty() && !m_query.isEmpty() && hasMessages() ? LuneL(u"没有匹配的内容"_s) : QString();
}

int ConversationReaderModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ConversationReaderModel::data(const QModelIndex& index, int role) const
{
    // Turns away invalid, foreign and out-of-range indexes before at(), which requires a row
    // within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case MessageIdRole:
        return row.id;
    case SpeakerRole:
        return row.speaker;
    case TextRole:
        return row.text;
    case CollapsedRole:
        return row.collapsed;
    default:
        return {};
    }
}

QHash<int, QByteArray> ConversationReaderModel::roleNames() const
{
    // QML delegates bind to these names, so renaming one breaks them without a compile error here.
    return {{MessageIdRole, "messageId"},
            {SpeakerRole, "speaker"},
            {TextRole, "text"},
            {CollapsedRole, "collapsed"}};
}

void ConversationReaderModel::readLatest()
{
    // Tested again because QML can call this whatever the button shows.
    if (readEnabled())
        m_store->sessions().loadCodexHistory(m_sessionID);
}

void ConversationReaderModel::returnToSource()
{
    // The dereference relies on returnEnabled, which is true only with a session present.
    if (returnEnabled())
        m_store->sessions().openSourceAgent(*m_shown.session);
}

} // namespace ferrolune
