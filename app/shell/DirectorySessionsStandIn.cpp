/*
 * Keeps one state per agent whose session directory was found at construction and fills those
 * states from disk. The constructor fixes the set of agents; turning observation on, or a refresh
 * while it is on, starts a background read of all of them at once. The results come back as one
 * batch that is merged into the states and announced with a single signal. A generation counter
 * shared by these steps decides whether a batch is still wanted when it arrives.
 */
#include "app/shell/DirectorySessionsStandIn.h"

#include "app/store/DetachedTask.h"
#include "core/sessions/common/AgentIntegration.h"

#include <QDateTime>
#include <QFileInfo>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

using Snapshots = QHash<AgentProvider, std::optional<LocalDirectorySnapshot>>;

Instant instantNow()
{
    // Dividing by 1000.0 keeps the milliseconds as a fraction: 978307200500 ms gives 978307200.5,
    // and the offset leaves 0.5.
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - 978307200.0;
}

} // namespace

DirectorySessionsStandIn::DirectorySessionsStandIn(const QString& home,
                                                   LocalSessionDirectoryReader::Environment environment,
                                                   int sessionLimit, QObject* parent)
    : LocalDirectoryControllerInterface(parent), m_reader(std::make_shared<const LocalSessionDirectoryReader>(
                                                     home, std::move(environment), sessionLimit))
{
    // Only looks whether the directories exist: the store decides on demo data from this
    // before the first read has finished.
    for (const AgentProvider& provider : AgentIntegration::directoryProviders()) {
        const QStringList roots = m_reader->observationRoots(provider);
        // One existing root is enough; a path that names a plain file does not count.
        const bool present = std::any_of(roots.begin(), roots.end(),
                                         [](const QString& root) { return QFileInfo(root).isDir(); });
        if (!present)
            continue;
        LocalDirectoryState state;
        state.enabled = true;
        m_states.insert(provider, state);
    }
}

DirectorySessionsStandIn::~DirectorySessionsStandIn() = default;

void DirectorySessionsStandIn::configure(bool active)
{
    // Compared with the old value before it is overwritten, so a repeated configure(true) does not
    // read again.
    const bool turnedOn = active && !m_active;
    m_active = active;
    // Makes a read still in flight stale, so its result is dropped when it arrives.
    if (!active)
        ++m_generation;
    if (turnedOn)
        readAll();
}

// Both arguments are ignored: a refresh for one agent reads them all.
void DirectorySessionsStandIn::refresh(const AgentProvider&, bool)
{
    if (m_active)
        readAll();
}

void DirectorySessionsStandIn::setEnabled(bool, const AgentProvider&) {}

QList<AgentSession> DirectorySessionsStandIn::sessions() const
{
    QList<AgentSession> all;
    // Walks the provider list rather than the hash, whose order is unspecified, so the sessions
    // keep a stable agent order.
    for (const AgentProvider& provider : AgentIntegration::directoryProviders()) {
        const auto it = m_states.constFind(provider);
        if (it != m_states.constEnd())
            all.append(it->sessions);
    }
    return all;
}

QString DirectorySessionsStandIn::diagnosticReport() const
{
    return u"Ferrolune connection check v1\n"_s;
}

void DirectorySessionsStandIn::readAll()
{
    if (m_states.isEmpty())
        return;
    // With two overlapping reads numbered 1 and 2, the result of 1 no longer matches the counter
    // and is discarded.
    const int generation = ++m_generation;
    for (auto it = m_states.begin(); it != m_states.end(); ++it)
        it->refreshing = true;
    const QList<AgentProvider> providers = m_states.keys();
    // The task gets its own share of the reader and a copy of the keys, so it does not touch
    // m_states while reading.
    runDetached<Snapshots>(
        this,
        [reader = m_reader, providers] {
            Snapshots snapshots;
            const Instant now = instantNow();
            for (const AgentProvider& provider : providers) {
                try {
                    snapshots.insert(provider, reader->read(provider, now));
                } catch (const LocalDirectoryError&) {
                    // An empty entry records the failure and lets the remaining agents still be
                    // read.
                    snapshots.insert(provider, std::nullopt);
                }
            }
            return snapshots;
        },
        [this, generation](DetachedResult<Snapshots> result) {
            if (generation != m_generation || !result.value)
                return;
            for (auto it = result.value->cbegin(); it != result.value->cend(); ++it) {
                LocalDirectoryState& state = m_states[it.key()];
                state.refreshing = false;
                state.connected = it.value().has_value();
                // After a failed read the earlier sessions and read time stay; just the connected
                // flag drops.
                if (!it.value())
                    continue;
                state.sessions = it.value()->sessions;
                state.lastReadAt = it.value()->readAt;
                state.skippedFiles = it.value()->skippedFiles;
                state.limited = it.value()->limited;
            }
            Q_EMIT changed();
        });
}

} // namespace ferrolune
