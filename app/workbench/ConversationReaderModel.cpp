#include "app/workbench/ConversationReaderModel.h"

#include "core/codex/appserver/CodexReadOnlyClient.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"
#include "core/sessions/common/SessionText.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

ConversationReaderModel::ConversationReaderModel(QObject* parent) : QAbstractListModel(parent)
{
    connect(&LuneLocalization::shared(), &LuneLocalization::revisionChanged, this, [this] {
        ++m_revision;
        refresh();
    });
}

QString ConversationReaderModel::text(const QString& key)
{
    return LuneL(key);
}

void ConversationReaderModel::setStore(WorkbenchStore* store)
{
    if (m_store == store)
        return;
    disconnect(m_storeConnection);
    m_store = store;
    if (store)
        m_storeConnection = connect(store, &WorkbenchStore::changed, this, &ConversationReaderModel::refresh);
    Q_EMIT storeChanged();
    refresh();
}

void ConversationReaderModel::setSessionID(const QString& id)
{
    if (m_sessionID == id)
        return;
    m_sessionID = id;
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
    m_session.reset();
    if (m_store) {
        const auto sessions = m_store->sessions();
        const auto found =
            std::find_if(sessions.cbegin(), sessions.cend(),
                         [this](const AgentSession& session) { return session.id == m_sessionID; });
        if (found != sessions.cend())
            m_session = *found;
    }
    beginResetModel();
    m_rows.clear();
    if (m_session) {
        const int limit = static_cast<int>(m_store->messageLimit());
        const QString you = LuneL(u"你"_s);
        const QString agent = m_session->provider.name();
        for (const auto& message : std::as_const(m_session->messages)) {
            if (!m_query.isEmpty() && !message.text.contains(m_query, Qt::CaseInsensitive))
                continue;
            const bool collapsed = SessionText::characterCount(message.text) > limit;
            m_rows.append({message.id, message.role == ConversationMessage::Role::user ? you : agent,
                           collapsed ? SessionText::prefixCharacters(message.text, limit) : message.text,
                           collapsed});
        }
    }
    endResetModel();
    Q_EMIT stateChanged();
}

QString ConversationReaderModel::provider() const
{
    return m_session ? m_session->provider.rawValue() : QString();
}

QString ConversationReaderModel::providerName() const
{
    return m_session ? m_session->provider.name() : QString();
}

bool ConversationReaderModel::showsReadButton() const
{
    return m_session && CodexReadOnlyClient::threadID(m_sessionID).has_value();
}

bool ConversationReaderModel::readEnabled() const
{
    return showsReadButton() && m_store->canReadHistory(m_sessionID) &&
           !m_store->codexHistoryLoadingSessionID().has_value();
}

bool ConversationReaderModel::returnEnabled() const
{
    return m_session && m_store->sourceOpenAction(*m_session).isAvailable;
}

QString ConversationReaderModel::readTitle() const
{
    const bool reading = m_store && m_store->codexHistoryLoadingSessionID() == m_sessionID;
    return reading ? LuneL(u"读取中…"_s) : LuneL(u"读取最新正文"_s);
}

QString ConversationReaderModel::readLine() const
{
    if (!m_session)
        return {};
    const auto readAt = m_store->codexHistoryReadAt(m_sessionID);
    return readAt ? LuneL(u"读取于 "_s) + m_store->dateTimeText(*readAt) : QString();
}

bool ConversationReaderModel::partialHistory() const
{
    return m_session && m_store->codexHistoryHasMore(m_sessionID);
}

QString ConversationReaderModel::errorText() const
{
    if (!m_session)
        return {};
    const auto error = m_store->codexHistoryError(m_sessionID);
    return error ? LuneLocalization::shared().display(*error) : QString();
}

QString ConversationReaderModel::emptyDetail() const
{
    if (m_session && m_session->provider == AgentProvider::workBuddy)
        return LuneL(u"WorkBuddy 当前只提供对话目录，可返回来源继续。"_s);
    return LuneL(u"点击读取最新正文，或返回来源查看。"_s);
}

int ConversationReaderModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ConversationReaderModel::data(const QModelIndex& index, int role) const
{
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
    return {{MessageIdRole, "messageId"},
            {SpeakerRole, "speaker"},
            {TextRole, "text"},
            {CollapsedRole, "collapsed"}};
}

void ConversationReaderModel::readLatest()
{
    if (readEnabled())
        m_store->loadCodexHistory(m_sessionID);
}

void ConversationReaderModel::returnToSource()
{
    if (returnEnabled())
        m_store->openSourceAgent(*m_session);
}

} // namespace ferrolune
