/*
 * Presents listening local servers as a filtered Qt list model and runs scans and stops as
 * coroutines. Both kinds of operation start with begin(), which cancels the one before and raises
 * a generation number. After each co_await the coroutine checks that number before it touches the
 * page, then hands its result to applyList() or applyFailure(). The visible rows are stored as
 * positions in the endpoint list, so rebuild() has to follow each change of that list or of the
 * query.
 */
#include "app/servers/LocalServersPage.h"

#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"
#include "core/model/Cancelled.h"
#include "core/servers/LocalServerError.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

LocalServersPage::LocalServersPage(ClipboardInterface& clipboard, UrlOpenerInterface& opener, QString lsof,
                                   QObject* parent)
    : QAbstractListModel(parent), m_clipboard(clipboard), m_opener(opener), m_lsof(std::move(lsof))
{
    // Texts are translated when they are read, so a language change only has to announce that the
    // properties and rows should be read again.
    connect(&LuneLocalization::shared(), &LuneLocalization::revisionChanged, this, [this] {
        Q_EMIT stateChanged();
        rowsChanged();
    });
}

void LocalServersPage::rowsChanged()
{
    // An empty model would give a last row of -1. No roles are named in the signal, which tells
    // views to reread all of them.
    if (!m_visible.isEmpty())
        Q_EMIT dataChanged(index(0), index(static_cast<int>(m_visible.size()) - 1));
}

LocalServersPage::~LocalServersPage()
{
    // Ends a running operation. Its coroutine keeps its own share of the cancellation object and
    // finds `self` null when it resumes.
    hidden();
}

int LocalServersPage::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_visible.size());
}

const LocalServerEndpoint* LocalServersPage::visible(int row) const
{
    // Maps a view row to its endpoint, or to null when out of range. The pointer leads into
    // `m_endpoints` and is good only until applyList() replaces that list.
    if (row < 0 || row >= m_visible.size())
        return nullptr;
    return &m_endpoints.at(m_visible.at(row));
}

QVariant LocalServersPage::data(const QModelIndex& index, int role) const
{
    const LocalServerEndpoint* endpoint = visible(index.row());
    if (!endpoint)
        return {};
    switch (role) {
    case TitleRole:
        return endpoint->processName + u" · "_s + QString::number(endpoint->port);
    case DetailRole:
        return endpoint->address + u" · PID "_s + QString::number(endpoint->pid);
    case CanStopRole:
        return endpoint->canStop;
    case StopToolTipRole:
        return endpoint->stopRestriction ? LuneLocalization::shared().display(*endpoint->stopRestriction)
                                         : LuneL(u"停止此进程的全部服务"_s);
    case AddressRole:
        return endpoint->localURL().toString();
    case RefusalRole:
        // Looked up by URL text, the same key that open() passes, so the refusal stays with its
        // address when a filter or scan moves the row.
        return m_refusal.text(endpoint->localURL().toString());
    default:
        return {};
    }
}

QHash<int, QByteArray> LocalServersPage::roleNames() const
{
    return {
        {TitleRole, "title"},     {DetailRole, "detail"},
        {CanStopRole, "canStop"}, {StopToolTipRole, "stopToolTip"},
        {AddressRole, "address"}, {RefusalRole, "refusal"},
    };
}

QString LocalServersPage::errorText() const
{
    return m_error ? LuneLocalization::shared().display(*m_error) : QString();
}

QString LocalServersPage::statusText() const
{
    return m_status ? LuneL(*m_status) : QString();
}

void LocalServersPage::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    // Filter before the signal, so that a handler of queryChanged already sees the new rows.
    rebuild();
    Q_EMIT queryChanged();
}

void LocalServersPage::rebuild()
{
    beginResetModel();
    m_visible.clear();
    const QLocale locale = LuneLocalization::shared().locale();
    const QString needle = locale.toLower(m_query);
    for (qsizetype position = 0; position < m_endpoints.size(); ++position) {
        const LocalServerEndpoint& endpoint = m_endpoints.at(position);
        // Port and name are joined without a separator: port 5173 of "node" is searched as
        // "5173node", so "517", "node" and even "3node" match. Both sides are lowered with the
        // same locale, and matches keep the order of the scan.
        if (m_query.isEmpty() ||
            locale.toLower(QString::number(endpoint.port) + endpoint.processName).contains(needle))
            m_visible.append(position);
    }
    endResetModel();
}

void LocalServersPage::shown()
{
    refresh();
}

void LocalServersPage::hidden()
{
    // Cancelling may come too late for a result that is already on its way; the raised generation
    // makes current() reject that one too.
    ++m_generation;
    if (m_task) {
        m_task->cancel();
        m_task.reset();
    }
}

quint64 LocalServersPage::begin()
{
    // Must come first: it retires the old task and raises the generation that is returned below
    // for the new one.
    hidden();
    m_task = std::make_shared<TaskCancellation>();
    m_loading = true;
    Q_EMIT stateChanged();
    return m_generation;
}

bool LocalServersPage::current(quint64 generation,
                               const std::shared_ptr<TaskCancellation>& cancellation) const
{
    return generation == m_generation && !cancellation->isCancelled();
}

void LocalServersPage::refresh()
{
    // begin() creates the `m_task` passed on the next line, so the two calls cannot change places.
    const quint64 generation = begin();
    runScan(this, generation, m_task, m_lsof);
}

void LocalServersPage::applyList(QList<LocalServerEndpoint> endpoints)
{
    // The old rows stay in place until a list arrives, and a failure leaves them there. `m_status`
    // is not cleared here, because runStop() sets it just before this call.
    m_endpoints = std::move(endpoints);
    m_error.reset();
    m_loading = false;
    rebuild();
    Q_EMIT stateChanged();
}

void LocalServersPage::applyFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const LocalServerError& error) {
        m_error = error.errorDescription();
    } catch (...) {
        // Failures of other types have no text for the user, so they are shown as an unavailable
        // scan.
        m_error = LocalServerError(LocalServerError::Case::scanUnavailable).errorDescription();
    }
    m_loading = false;
    Q_EMIT stateChanged();
}

// Static, with all arguments by value: the page can be destroyed while the coroutine is suspended,
// and only the copies in its frame are sure to survive.
QCoro::Task<void> LocalServersPage::runScan(QPointer<LocalServersPage> self, quint64 generation,
                                            std::shared_ptr<TaskCancellation> cancellation, QString lsof)
{
    try {
        QList<LocalServerEndpoint> endpoints =
            co_await LocalServerMonitor::scan(QPointer<TaskCancellation>(cancellation.get()), lsof);
        if (self && self->current(generation, cancellation))
            self->applyList(std::move(endpoints));
    } catch (const Cancelled&) {
    } catch (...) {
        if (self && self->current(generation, cancellation))
            self->applyFailure(std::current_exception());
    }
}

void LocalServersPage::requestStop(const LocalServerEndpoint& endpoint)
{
    const quint64 generation = begin();
    runStop(this, endpoint, generation, m_task, m_lsof);
}

QCoro::Task<void> LocalServersPage::runStop(QPointer<LocalServersPage> self, LocalServerEndpoint endpoint,
                                            quint64 generation,
                                            std::shared_ptr<TaskCancellation> cancellation, QString lsof)
{
    const QPointer<TaskCancellation> cancel(cancellation.get());
    try {
        co_await LocalServerMonitor::stop(endpoint, cancel, lsof);
        // Returning here drops only the report; the stop itself is not undone.
        if (!self || !self->current(generation, cancellation))
            co_return;
        self->m_status = LuneLocalizedMessage{u"已请求停止 {0}，正在核对端口。"_s, {endpoint.processName}};
        Q_EMIT self->stateChanged();
        QList<LocalServerEndpoint> endpoints = co_await LocalServerMonitor::scan(cancel, lsof);
        if (!self || !self->current(generation, cancellation))
            co_return;
        // Has to be worked out before the list is moved into applyList() below.
        const bool stillListening =
            std::any_of(endpoints.begin(), endpoints.end(), [&](const LocalServerEndpoint& other) {
                return other.identity == endpoint.identity;
            });
        self->m_status = LuneLocalizedMessage{stillListening ? u"已请求停止；该进程仍在监听，请稍后刷新。"_s
                                                             : u"该进程已不再监听。"_s};
        self->applyList(std::move(endpoints));
    } catch (const Cancelled&) {
    } catch (...) {
        if (self && self->current(generation, cancellation))
            self->applyFailure(std::current_exception());
    }
}

void LocalServersPage::open(int row)
{
    // The callback has the rows read again, so that RefusalRole shows the outcome kept under this
    // URL.
    if (const LocalServerEndpoint* endpoint = visible(row))
        m_refusal.follow(m_opener.open(endpoint->localURL()), this, endpoint->localURL().toString(),
                         [this] { rowsChanged(); });
}

void LocalServersPage::copyAddress(int row)
{
    if (const LocalServerEndpoint* endpoint = visible(row))
        m_clipboard.setText(endpoint->localURL().toString());
}

void LocalServersPage::askStop(int row)
{
    const LocalServerEndpoint* endpoint = visible(row);
    if (!endpoint || !endpoint->canStop)
        return;
    // Keeps a copy of the endpoint instead of its row, so a new scan or filter before the answer
    // cannot turn the question to another process.
    m_selected = *endpoint;
    Q_EMIT stateChanged();
}

void LocalServersPage::confirmStop()
{
    if (!m_selected)
        return;
    // Copied out because the reset destroys the stored endpoint. The closed confirmation is
    // announced by the stateChanged that begin() emits.
    const LocalServerEndpoint endpoint = *m_selected;
    m_selected.reset();
    requestStop(endpoint);
}

void LocalServersPage::cancelStop()
{
    if (!m_selected)
        return;
    m_selected.reset();
    Q_EMIT stateChanged();
}

} // namespace ferrolune
