/*
 * Keeps the connection state of each directory agent in step with an archive file and with
 * background reads. A read starts in refresh, goes to the worker and comes back through applyRead,
 * which merges it with the held sessions, saves the archive and only then shows the new state.
 * Each read started and each stop takes a new generation number, so a result that was overtaken is
 * recognised and dropped. Reads start only after configure has made the controller active, and an
 * archive that fails to load blocks them altogether.
 */
#include "app/connections/LocalDirectoryController.h"

#include "core/connections/DirectoryConnectionCheck.h"
#include "core/connections/LocalDirectorySessionMerge.h"
#include "core/sessions/common/AgentIntegration.h"
#include "platform/BuildInfo.h"

#include <QMetaObject>
#include <QPointer>
#include <QSysInfo>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Case = LocalDirectoryError::Case;

bool isDirectoryProvider(const AgentProvider& provider)
{
    return AgentIntegration::directoryProviders().contains(provider);
}

LocalDirectoryError classified(const std::exception_ptr& error)
{
    return LocalDirectoryError(LocalDirectoryError::classify(error));
}

std::optional<QString> buildString(const QString& key)
{
    const std::optional<QVariant> value = BuildInfo::value(key);
    if (!value || value->typeId() != QMetaType::QString)
        return std::nullopt;
    return value->toString();
}

// A periodic read that found what is already held shows nothing new: its read time alone is
// not worth a save of the file and a turn of every view.
bool repeats(const LocalDirectoryState& held, LocalDirectoryState read)
{
    // With the read times made equal, the comparison covers everything else; the caller's state
    // keeps its own time because this is a copy. The refreshing flag needs its own test, as both
    // states carry the same value: a visible refresh must go on to finishRead to be cleared, even
    // when it found nothing new.
    read.lastReadAt = held.lastReadAt;
    return !held.refreshing && read == held;
}

} // namespace

LocalDirectoryController::LocalDirectoryController(const QString& dataDirectory,
                                                   std::shared_ptr<const LocalDirectoryReadSource> source,
                                                   AgentInstallationScanner scanner,
                                                   LocalDirectoryReadWorker::Clock uptime, QObject* parent)
    : LocalDirectoryControllerInterface(parent),
      m_archivePath(dataDirectory + u'/' + LocalDirectoryArchive::fileName),
      m_scanner(std::make_shared<const AgentInstallationScanner>(std::move(scanner))),
      m_worker(std::make_unique<LocalDirectoryReadWorker>(std::move(source), std::move(uptime)))
{
    m_scanPool.setMaxThreadCount(1);
    const std::optional<LocalDirectoryArchive> archive = LocalDirectoryArchive::load(m_archivePath);
    if (!archive) {
        m_blocked = true;
        for (const AgentProvider& provider : AgentIntegration::directoryProviders())
            m_states[provider].error = LocalDirectoryError(Case::invalidArchive);
        return;
    }
    m_archive = *archive;
    // An agent without a record gets no state here. refresh ignores it until setEnabled creates
    // one.
    for (const AgentProvider& provider : AgentIntegration::directoryProviders()) {
        const std::optional<LocalDirectoryRecord> record = m_archive.record(provider);
        if (!record)
            continue;
        LocalDirectoryState& state = m_states[provider];
        state.enabled = record->enabled;
        state.sessions = record->sessions;
        state.lastReadAt = record->lastReadAt;
    }
}

LocalDirectoryController::~LocalDirectoryController()
{
    for (const auto& cancelled : std::as_const(m_tasks))
        *cancelled = true;
    m_scanPool.waitForDone();
}

void LocalDirectoryController::scan()
{
    // One scan at a time: a call during a running scan is dropped, not queued.
    if (m_scanning)
        return;
    m_scanning = true;
    Q_EMIT changed();
    QPointer<LocalDirectoryController> self(this);
    m_scanPool.start([self, scanner = m_scanner] {
        QList<AgentInstallation> found;
        try {
            found = scanner->scan();
        } catch (...) {
            // The previous installations stay; the scan ends all the same.
        }
        // The result is applied on the controller's own thread, so m_installations and m_scanning
        // need no lock. The destructor waits for this job before the QObject base is destroyed, so
        // the pointer is still set when the job posts back.
        QMetaObject::invokeMethod(
            self.data(),
            [self, found] {
                if (!self)
                    return;
                QHash<AgentProvider, AgentInstallation> installations;
                for (const AgentInstallation& installation : found)
                    installations.insert(installation.provider, installation);
                // An empty list can mean a failed scan or one that found nothing; both keep the
                // earlier installations.
                if (!found.isEmpty())
                    self->m_installations = installations;
                self->m_scanning = false;
                Q_EMIT self->changed();
            },
            Qt::QueuedConnection);
    });
}

QList<AgentSession> LocalDirectoryController::sessions() const
{
    QList<AgentSession> all;
    // Following the provider list gives a stable order, which iterating the QHash would not.
    // Sessions of a disabled agent are included as well, since disabling leaves them in its state.
    for (const AgentProvider& provider : AgentIntegration::directoryProviders()) {
        const auto state = m_states.constFind(provider);
        if (state != m_states.constEnd())
            all.append(state->sessions);
    }
    return all;
}

void LocalDirectoryController::configure(bool active)
{
    const bool wasActive = m_active;
    m_active = active;
    if (active) {
        // Activating twice starts no second round of reads, while deactivating stops the agents on
        // each call.
        if (wasActive)
            return;
        for (const AgentProvider& provider : AgentIntegration::directoryProviders())
            refresh(provider, true);
        return;
    }
    for (const AgentProvider& provider : AgentIntegration::directoryProviders())
        stop(provider);
    Q_EMIT changed();
}

void LocalDirectoryController::setEnabled(bool enabled, const AgentProvider& provider)
{
    if (!isDirectoryProvider(provider))
        return;
    // Disabling takes effect in memory before the save, so the agent stays off even if writing the
    // file fails. Enabling takes effect only after a successful save.
    if (!enabled) {
        stop(provider);
        m_states[provider].enabled = false;
    }
    LocalDirectoryState& state = m_states[provider];
    if (m_blocked) {
        state.error = LocalDirectoryError(Case::invalidArchive);
        Q_EMIT changed();
        return;
    }
    // The record carries the held sessions and read time along, so switching an agent off and on
    // does not lose them. m_archive is replaced only once the copy is on disk.
    const LocalDirectoryArchive next =
        m_archive.replacing(provider, LocalDirectoryRecord{enabled, state.sessions, state.lastReadAt});
    try {
        next.save(m_archivePath);
    } catch (...) {
        // The file keeps the earlier choice: say so until a save succeeds.
        state.error = classified(std::current_exception());
        state.unsaved = enabled;
        Q_EMIT changed();
        return;
    }
    m_archive = next;
    state.enabled = enabled;
    state.error.reset();
    state.unsaved.reset();
    if (enabled)
        refresh(provider, true);
    // Needed even after the refresh above, which emits nothing when the controller is inactive.
    Q_EMIT changed();
}

void LocalDirectoryController::refresh(const AgentProvider& provider, bool force)
{
    // An entry in m_tasks marks a read as running, so a second request for the same agent is
    // dropped. Each path that ends a read must remove the entry, or the agent could not be read
    // again.
    const auto state = m_states.find(provider);
    if (!m_active || m_blocked || state == m_states.end() || !state->enabled || m_tasks.contains(provider))
        return;
    const quint64 generation = ++m_nextGeneration;
    m_generations[provider] = generation;
    // Only a forced read shows as refreshing and clears the old error. A periodic one runs
    // unnoticed, which lets applyRead drop a result that repeats what is held.
    if (force) {
        state->refreshing = true;
        state->error.reset();
        Q_EMIT changed();
    }
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_tasks.insert(provider, cancelled);
    m_worker->read(provider, force, cancelled, this,
                   [this, provider, generation](LocalDirectoryReadWorker::Result result) {
                       applyRead(provider, generation, std::move(result));
                   });
}

void LocalDirectoryController::applyRead(const AgentProvider& provider, quint64 generation,
                                         LocalDirectoryReadWorker::Result result)
{
    const auto state = m_states.find(provider);
    // For example, a read started as generation 4 and then stopped finds 5 here and is dropped. It
    // leaves m_tasks alone, because the stop has removed its entry and a newer read may own the
    // present one.
    if (m_generations.value(provider) != generation || state == m_states.end())
        return;
    if (result.error) {
        // A failed read changes only the connection and the error; the sessions and time of the
        // last good read stay visible. The same failure met again by a periodic read emits
        // nothing.
        LocalDirectoryState failed = *state;
        failed.connected = false;
        failed.error = classified(result.error);
        if (repeats(*state, failed)) {
            m_tasks.remove(provider);
            return;
        }
        *state = std::move(failed);
        finishRead(provider, generation);
        return;
    }
    if (!m_active)
        return;
    if (!result.snapshot) {
        // The gate saw nothing to read: nothing visible changes.
        m_tasks.remove(provider);
        return;
    }
    const LocalDirectorySnapshot& snapshot = *result.snapshot;
    LocalDirectoryState read = *state;
    read.sessions = LocalDirectorySessionMerge::compose(snapshot, state->sessions);
    read.lastReadAt = snapshot.readAt;
    read.connected = true;
    read.error.reset();
    read.unsaved.reset();
    read.skippedFiles = snapshot.skippedFiles;
    read.emptyFiles = snapshot.emptyFiles;
    read.limited = snapshot.limited;
    if (repeats(*state, read)) {
        m_tasks.remove(provider);
        return;
    }
    // The record can be written as enabled, because only enabled agents are read and disabling one
    // changes its generation. If the save throws, the new sessions are not shown either: the state
    // keeps the old ones and reports the error, so view and file stay alike.
    const LocalDirectoryArchive next =
        m_archive.replacing(provider, LocalDirectoryRecord{true, read.sessions, snapshot.readAt});
    try {
        next.save(m_archivePath);
        m_archive = next;
        *state = std::move(read);
    } catch (...) {
        state->connected = false;
        state->error = classified(std::current_exception());
    }
    finishRead(provider, generation);
}

void LocalDirectoryController::finishRead(const AgentProvider& provider, quint64 generation)
{
    if (m_generations.value(provider) != generation)
        return;
    m_states[provider].refreshing = false;
    m_tasks.remove(provider);
    Q_EMIT changed();
}

void LocalDirectoryController::stop(const AgentProvider& provider)
{
    // Raising the cancel flag is not enough, as a result may already be on its way; the new number
    // makes applyRead refuse it.
    m_generations[provider] = ++m_nextGeneration;
    if (const auto task = m_tasks.constFind(provider); task != m_tasks.constEnd()) {
        **task = true;
        m_tasks.erase(task);
    }
    // Sessions and error are kept, and no signal is emitted here: the callers do that once their
    // own changes are made.
    if (const auto state = m_states.find(provider); state != m_states.end()) {
        state->refreshing = false;
        state->connected = false;
    }
    m_worker->dropGate(provider);
}

QString LocalDirectoryController::diagnosticReport() const
{
    return DirectoryConnectionCheck::report({QSysInfo::prettyProductName(),
                                             buildString(u"CFBundleShortVersionString"_s),
                                             buildString(u"CFBundleVersion"_s), m_installations, m_states});
}

} // namespace ferrolune
