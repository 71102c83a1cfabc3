#include "app/hooks/OfficialHookController.h"

#include "app/store/DetachedTask.h"
#include "core/hooks/AgentConfigError.h"
#include "core/hooks/AgentHookSessionRow.h"
#include "platform/UptimeClock.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

constexpr int pollInterval = 1000;
constexpr double gateFallback = 15;

template <typename T> QList<T> listOf(std::vector<T> values)
{
    return QList<T>(std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
}

template <typename T> bool assign(T& field, T value)
{
    if (field == value)
        return false;
    field = std::move(value);
    return true;
}

} // namespace

OfficialHookController::OfficialHookController(Location location, bool automaticallyPolls, Clock now,
                                               Uptime uptime, ReadBatch readBatch, QObject* parent)
    : OfficialHookControllerInterface(parent), m_automaticallyPolls(automaticallyPolls),
      m_now(std::move(now)), m_uptime(uptime ? std::move(uptime) : Uptime(&UptimeClock::uptime)),
      m_readBatch(readBatch ? std::move(readBatch) : ReadBatch(&OfficialHookReads::readBatch)),
      m_boundary(m_now())
{
    m_operationID = m_nextGeneration++;
    m_pollID = m_nextGeneration++;
    m_pollTimer.setSingleShot(true);
    connect(&m_pollTimer, &QTimer::timeout, this, &OfficialHookController::pollingStep);
    for (const auto signal :
         {&OfficialHookController::isBusyChanged, &OfficialHookController::errorChanged,
          &OfficialHookController::pendingPlanChanged, &OfficialHookController::lastBackupURLChanged,
          &OfficialHookController::quotaSamplesChanged, &OfficialHookController::selectedQuotaIDChanged,
          &OfficialHookController::registrationsChanged})
        connect(this, signal, this, &OfficialHookControllerInterface::presentationChanged);
    m_environment = location.environment;
    setUp(location);
}

OfficialHookController::~OfficialHookController() = default;

QString OfficialHookController::applicationBundle()
{
    const QString executable = QFileInfo(u"/proc/self/exe"_s).symLinkTarget();
    const QString own = QFileInfo(executable).absolutePath();
    if (QFileInfo::exists(own + u"/ferrolune-hook"_s) && QFileInfo::exists(own + u"/build-info.json"_s))
        return own;
    return QDir::cleanPath(own + u"/../libexec/ferrolune"_s);
}

std::map<std::string, std::string>
OfficialHookController::environmentOf(const QHash<QString, QString>& environment)
{
    std::map<std::string, std::string> result;
    for (auto entry = environment.cbegin(); entry != environment.cend(); ++entry)
        result[entry.key().toStdString()] = entry.value().toStdString();
    return result;
}

void OfficialHookController::setUp(const Location& location)
{
    try {
        m_context = Context::setUp(location.bundle.toStdString(), location.dataDirectory.toStdString(),
                                   location.home.toStdString(), location.environment);
    } catch (...) {
        // Every refusal of the set-up is the path message, whatever check refused; no provider
        // can be connected then.
        const QString message = QString::fromStdString(
            OfficialHookReads::safeMessage(AgentConfigError(AgentConfigErrorCase::unsafePath)));
        for (const auto provider : allCases<AgentHookProvider>())
            m_errors[provider] = message;
    }
    m_readGate = std::make_shared<DirectoryReadGate>(
        m_context ? QStringList{QString::fromStdString(m_context->root)} : QStringList{}, gateFallback);
    if (!m_context)
        return;

    // A test home that does not exist yet holds no registration; the first preview creates it.
    struct stat status
    {};
    if (::lstat(m_context->home.c_str(), &status) != 0 && errno == ENOENT)
        return;
    for (const auto provider : allCases<AgentHookProvider>()) {
        try {
            m_registrations[provider] = OfficialHookReads::registration(*m_context, provider);
        } catch (...) {
            m_errors[provider] =
                QString::fromStdString(OfficialHookReads::safeMessage(std::current_exception()));
        }
    }
}

bool OfficialHookController::isEnabled(AgentHookProvider provider) const
{
    if (m_blockedProviders.contains(provider))
        return false;
    const auto found = m_registrations.find(provider);
    return found != m_registrations.end() && found->second.enabled;
}

bool OfficialHookController::isQuotaEnabled(AgentHookProvider provider) const
{
    return provider == AgentHookProvider::claude && isEnabled(provider) &&
           m_registrations.at(provider).quotaEnabled;
}

void OfficialHookController::configure(bool sessionsEnabled, bool usageEnabled, bool active)
{
    const bool switched = sessionsEnabled != m_sessionsEnabled || usageEnabled != m_usageEnabled;
    const bool activeChanged = active != m_active;
    m_sessionsEnabled = sessionsEnabled;
    m_usageEnabled = usageEnabled;
    m_active = active;
    if (switched || activeChanged)
        resetLive();
    updatePolling();
}

void OfficialHookController::resetLive()
{
    m_pollID = m_nextGeneration++;
    m_boundary = std::max(m_boundary, m_now());
    m_boundaries.clear();
    m_workers.clear();
    m_forceNextRead = true;
    if (assign(m_observations, {}))
        Q_EMIT observationsChanged();
    if (assign(m_notificationObservations, {}))
        Q_EMIT notificationObservationsChanged();
    if (assign(m_sessionRows, {}))
        Q_EMIT sessionRowsChanged();
    if (assign(m_quotaSamples, {}))
        Q_EMIT quotaSamplesChanged();
    if (assign(m_selectedQuotaID, std::optional<QString>()))
        Q_EMIT selectedQuotaIDChanged();
    m_explicitQuotaSelection = false;
    if (assign(m_usageSnapshot, std::optional<UsageSnapshot>()))
        Q_EMIT usageSnapshotChanged();
    Q_EMIT changed();
}

void OfficialHookController::resetLive(AgentHookProvider provider)
{
    const Instant now = m_now();
    m_providerPollIDs[provider] = m_nextGeneration++;
    const auto previous = m_boundaries.find(provider);
    Instant boundary = std::max(now, m_boundary);
    if (previous != m_boundaries.end())
        boundary = std::max(boundary, previous->second);
    m_boundaries[provider] = boundary;
    m_workers.erase(provider);
    m_forceNextRead = true;
    publish(now, true);
}

void OfficialHookController::updatePolling()
{
    const bool wanted =
        m_context && m_active && (m_sessionsEnabled || m_usageEnabled) && m_automaticallyPolls;
    if (wanted == m_pollingWanted)
        return;
    m_pollingWanted = wanted;
    if (wanted)
        m_pollTimer.start(0);
    else
        m_pollTimer.stop();
}

void OfficialHookController::pollingStep()
{
    if (!m_pollingWanted)
        return;
    if (m_polling) {
        // The poll in flight re-arms the loop when it comes back.
        return;
    }
    poll(false);
    if (!m_polling && m_pollingWanted)
        m_pollTimer.start(pollInterval);
}

void OfficialHookController::poll(bool force)
{
    if (!m_active || !(m_sessionsEnabled || m_usageEnabled) || m_isBusy || m_polling || !m_context)
        return;
    m_polling = true;
    const Generation pollID = m_pollID;
    const std::map<AgentHookProvider, Generation> providerPollIDs = m_providerPollIDs;
    const Instant now = m_now();
    const bool read = force || m_forceNextRead;
    m_forceNextRead = false;
    // While its watches hold, the gate's check is one lstat and one empty read: done here, a poll
    // it lets off costs no worker hop. A forced read goes to the worker whole.
    std::optional<DirectoryReadGate::Ticket> admitted;
    if (!read) {
        admitted = m_readGate->begin(false, m_uptime());
        if (!admitted) {
            merge(std::nullopt, pollID, providerPollIDs, now);
            return;
        }
    }
    // Copies: the read works on its own values and hands back a new batch.
    std::function<std::optional<Batch>()> work =
        [context = *m_context, gate = m_readGate, memo = m_readMemo, uptime = m_uptime,
         readBatch = m_readBatch, admitted, workers = m_workers, registrations = m_registrations,
         boundaries = m_boundaries, boundary = m_boundary, now, sessions = m_sessionsEnabled,
         usage = m_usageEnabled, blocked = m_blockedProviders]() -> std::optional<Batch> {
        const auto ticket = admitted ? admitted : gate->begin(true, uptime());
        Batch batch = readBatch(context, workers, registrations, boundaries, boundary, now, sessions, usage,
                                blocked, memo.get());
        if (batch.failures.empty() && !batch.needsRetry)
            gate->complete(*ticket);
        return batch;
    };
    runDetached<std::optional<Batch>>(
        this, std::move(work),
        [this, pollID, providerPollIDs, now](DetachedResult<std::optional<Batch>> result) {
            // readBatch never throws; a failed gate counts as no batch.
            if (result.value && *result.value)
                ++m_readCount;
            merge(result.error ? std::nullopt : std::move(result.value).value_or(std::nullopt), pollID,
                  providerPollIDs, now);
        });
}

void OfficialHookController::merge(std::optional<Batch> batch, Generation pollID,
                                   const std::map<AgentHookProvider, Generation>& providerPollIDs,
                                   Instant now)
{
    const auto finish = [this] {
        m_polling = false;
        if (m_pollingWanted)
            m_pollTimer.start(pollInterval);
        Q_EMIT pollFinished();
    };
    if (pollID != m_pollID || !m_active) {
        finish();
        return;
    }
    if (!batch) {
        publish(now, false);
        finish();
        return;
    }
    bool registrationChanged = false;
    Registrations registrations = m_registrations;
    std::vector<AgentHookProvider> accepted;
    for (const auto provider : allCases<AgentHookProvider>()) {
        const auto current = m_providerPollIDs.find(provider);
        const auto captured = providerPollIDs.find(provider);
        const bool sameFence = (current == m_providerPollIDs.end())
                                   ? captured == providerPollIDs.end()
                                   : captured != providerPollIDs.end() && captured->second == current->second;
        if (!sameFence || m_blockedProviders.contains(provider))
            continue;
        accepted.push_back(provider);
        const auto take = [provider](auto& target, auto& source) {
            const auto found = source.find(provider);
            if (found == source.end())
                target.erase(provider);
            else
                target.insert_or_assign(provider, std::move(found->second));
        };
        take(m_workers, batch->workers);
        take(m_boundaries, batch->boundaries);
        take(registrations, batch->registrations);
    }
    if (registrations != m_registrations) {
        m_registrations = std::move(registrations);
        registrationChanged = true;
        Q_EMIT registrationsChanged();
    }
    if (!m_isBusy) {
        // An unsaved pause outweighs what a read of the same provider says.
        for (const auto provider : m_pausePersistenceFailures)
            setError(provider, QString::fromUtf8(pauseFailureMessage));
        for (const auto provider : accepted) {
            const auto failure = batch->failures.find(provider);
            if (failure != batch->failures.end() && !m_pausePersistenceFailures.contains(provider))
                setError(provider, QString::fromStdString(failure->second));
        }
    }
    publish(now, registrationChanged);
    finish();
}

void OfficialHookController::publish(Instant now, bool registrationChanged)
{
    bool flag = registrationChanged;
    std::vector<AgentHookSessionObservation> observations;
    std::vector<AgentHookSessionObservation> completions;
    if (m_sessionsEnabled) {
        for (const auto& [provider, worker] : m_workers) {
            for (auto& observation : worker.reducer.observations(now))
                observations.push_back(std::move(observation));
            for (auto& completion : worker.reducer.completionObservations(now))
                completions.push_back(std::move(completion));
        }
        OfficialHookReads::sortObservations(observations);
    }
    std::vector<AgentHookSessionObservation> notifiable;
    std::set<std::string> occurrences;
    for (const auto* list : {&observations, &completions}) {
        for (const auto& observation : *list) {
            if (observation.supportsReliableNotification && observation.occurrenceID &&
                occurrences.insert(*observation.occurrenceID).second)
                notifiable.push_back(observation);
        }
    }
    OfficialHookReads::sortNotificationObservations(notifiable);
    QList<AgentSession> rows;
    rows.reserve(static_cast<qsizetype>(observations.size()));
    for (const auto& observation : observations)
        rows.append(agentHookSessionRow(observation));

    if (assign(m_observations, listOf(std::move(observations)))) {
        flag = true;
        Q_EMIT observationsChanged();
    }
    if (assign(m_notificationObservations, listOf(std::move(notifiable)))) {
        flag = true;
        Q_EMIT notificationObservationsChanged();
    }
    if (assign(m_sessionRows, std::move(rows))) {
        flag = true;
        Q_EMIT sessionRowsChanged();
    }

    const auto claude = m_workers.find(AgentHookProvider::claude);
    QList<AgentHookQuotaObservation> samples;
    if (m_usageEnabled && isQuotaEnabled(AgentHookProvider::claude) && claude != m_workers.end())
        samples = listOf(claude->second.reducer.quotaSamples(now));
    if (assign(m_quotaSamples, samples)) {
        flag = true;
        Q_EMIT quotaSamplesChanged();
    }

    std::optional<QString> selection = m_selectedQuotaID;
    const auto holds = [&](const QString& id) {
        return std::any_of(samples.cbegin(), samples.cend(),
                           [&](const auto& sample) { return QString::fromStdString(sample.id) == id; });
    };
    if (selection && !holds(*selection)) {
        selection.reset();
        m_explicitQuotaSelection = false;
    }
    if (samples.size() == 1 && !selection) {
        selection = QString::fromStdString(samples.front().id);
        m_explicitQuotaSelection = false;
    } else if (samples.size() != 1 && !m_explicitQuotaSelection) {
        selection.reset();
    }
    if (assign(m_selectedQuotaID, selection))
        Q_EMIT selectedQuotaIDChanged();

    std::optional<UsageSnapshot> snapshot;
    if (m_selectedQuotaID && claude != m_workers.end())
        snapshot = claude->second.reducer.usageSnapshot(m_selectedQuotaID->toStdString(), now);
    if (assign(m_usageSnapshot, snapshot)) {
        Q_EMIT usageSnapshotChanged();
        Q_EMIT changed();
    } else if (flag) {
        Q_EMIT changed();
    }
}

void OfficialHookController::selectQuota(const std::optional<QString>& id)
{
    const bool known =
        id && std::any_of(m_quotaSamples.cbegin(), m_quotaSamples.cend(),
                          [&](const auto& sample) { return QString::fromStdString(sample.id) == *id; });
    m_explicitQuotaSelection = known;
    if (assign(m_selectedQuotaID, known ? id : std::nullopt))
        Q_EMIT selectedQuotaIDChanged();
    publish(m_now(), false);
}

std::optional<QString> OfficialHookController::error() const
{
    for (const auto provider : allCases<AgentHookProvider>()) {
        if (const auto found = error(provider))
            return found;
    }
    return std::nullopt;
}

std::optional<QString> OfficialHookController::error(AgentHookProvider provider) const
{
    const auto found = m_errors.find(provider);
    return found == m_errors.end() ? std::nullopt : std::optional(found->second);
}

std::optional<QUrl> OfficialHookController::lastBackupURL(AgentHookProvider provider) const
{
    const auto found = m_lastBackupURLs.find(provider);
    return found == m_lastBackupURLs.end() ? std::nullopt : std::optional(found->second);
}

void OfficialHookController::setError(AgentHookProvider provider, std::optional<QString> error)
{
    if (this->error(provider) == error)
        return;
    if (error)
        m_errors[provider] = *std::move(error);
    else
        m_errors.erase(provider);
    Q_EMIT errorChanged();
}

void OfficialHookController::setBusy(bool busy)
{
    if (assign(m_isBusy, busy))
        Q_EMIT isBusyChanged();
}

void OfficialHookController::setRegistration(AgentHookProvider provider, const Registration& registration)
{
    const auto found = m_registrations.find(provider);
    if (found != m_registrations.end() && found->second == registration)
        return;
    m_registrations[provider] = registration;
    Q_EMIT registrationsChanged();
}

} // namespace ferrolune
