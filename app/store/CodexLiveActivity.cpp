/*
 * Turns reports from three observers (session log watcher, desktop runtime follow, resource
 * sampler) into live activity state on the main thread. CodexConnection drives it: sessionsRead
 * starts the observers or feeds them new log files, and activityEnded tears everything down. Each
 * report passes through post, which drops it if the generation it was sent under is over, and then
 * reaches a handler. The file and runtime handlers compare the new snapshots with the stored ones,
 * decide which conversations to follow afresh, update the selection and publish the activities.
 */
#include "app/store/CodexLiveActivity.h"

#include "app/store/CodexConnection.h"
#include "app/store/Publish.h"
#include "core/codex/activity/CodexActivityFusion.h"
#include "core/codex/activity/CodexActivityObserver.h"
#include "core/codex/appserver/CodexReadOnlyClient.h"
#include "core/codex/resources/CodexResourceObserver.h"
#include "core/localization/LuneL.h"

#include <QDir>

namespace ferrolune {

using namespace Qt::StringLiterals;

CodexLiveActivity::CodexLiveActivity(Uses uses, QObject* parent) : QObject(parent), m_uses(std::move(uses))
{
    // Only signals are connected here; the connection itself is not called until the store is
    // built.
    CodexConnection* codex = &m_uses.codex;
    connect(codex, &CodexConnection::activityEnded, this, &CodexLiveActivity::stopCodexActivity);
    connect(codex, &CodexConnection::sessionsRead, this,
            [this](const QHash<QString, CodexModelConfiguration>& configurations,
                   const QHash<QString, QString>& activityFiles) {
                // The configurations are taken even while session observation is off; only the log
                // watching depends on that setting.
                setCodexModelConfigurations(configurations);
                if (m_uses.observation.sessionsEnabled)
                    observeCodexActivity(activityFiles);
            });
}

// The observers' callbacks hold a raw this, so all three are told to stop before any member is
// destroyed.
CodexLiveActivity::~CodexLiveActivity()
{
    if (m_activityObserver)
        m_activityObserver->stop();
    if (m_runtimeObserver)
        m_runtimeObserver->stop();
    if (m_resourceObserver)
        m_resourceObserver->stop();
}

QString CodexLiveActivity::codexHome() const
{
    const StoreServices::Environment& environment = m_uses.environment;
    const QString configured = environment.value(u"CODEX_HOME"_s);
    // A relative CODEX_HOME is ignored: "work/codex" falls through to HOME, while "/srv/codex" is
    // used unchanged.
    if (configured.startsWith(u'/'))
        return configured;
    const QString home = environment.value(u"HOME"_s, QDir::homePath());
    return home + u"/.codex"_s;
}

void CodexLiveActivity::setCodexModelConfigurations(QHash<QString, CodexModelConfiguration> configurations)
{
    publish(this, m_modelConfigurations, std::move(configurations),
            &CodexLiveActivity::codexModelConfigurationsChanged);
}

// The step runs later, after the observer's callback has returned, so it must capture its data by
// value; the references passed to the callback may be gone by then.
template <typename Step> void CodexLiveActivity::post(QUuid generation, Step step)
{
    QPointer<CodexLiveActivity> self(this);
    // Observers call from their own threads: nothing of the store is touched there.
    QMetaObject::invokeMethod(
        this,
        [self, generation, step = std::move(step)]() mutable {
            // Checked on delivery rather than on sending, because stopCodexActivity can run while
            // the call still waits in the queue.
            if (!self || self->m_generation != generation || !self->m_uses.codex.codexIsConnected())
                return;
            step(*self);
        },
        Qt::QueuedConnection);
}

// All three conditions are needed before observers are started or asked to reconnect.
bool CodexLiveActivity::observationLive() const
{
    const ObservationState& observation = m_uses.observation;
    return !observation.terminating && !observation.suspended && observation.sessionsEnabled;
}

void CodexLiveActivity::observeCodexActivity(const QHash<QString, QString>& activityFiles)
{
    if (!observationLive())
        return;
    // Later reads reuse the running observers and only pass on the new set of log files.
    if (!m_activityObserver)
        startObservers();
    // An empty list chooses the followed conversations again without forcing any of them to be
    // followed afresh.
    updateCodexRuntimeSelection({});
    m_activityObserver->configure(activityFiles);
}

void CodexLiveActivity::startObservers()
{
    // Set before any observer exists, since each callback captures this value and post compares
    // against it.
    m_generation = QUuid::createUuid();
    const QUuid generation = m_generation;
    const QString home = codexHome();
    // A supplied activity factory or executable turns off the desktop runtime follow, so
    // m_runtimeObserver stays null and its users must check it. The resource sampler then runs
    // only if it has a factory of its own.
    const bool defaults = !m_uses.codexActivityFactory && !m_uses.codexExecutable;
    if (defaults) {
        m_runtimeObserver = std::make_unique<CodexRuntimeObserver>(
            home,
            [this, generation](const QString& text) {
                post(generation, [text](CodexLiveActivity& live) { live.setRuntimeIssue(text); });
            },
            [this, generation](CodexRuntimeHealth health) {
                post(generation, [health](CodexLiveActivity& live) { live.handleHealth(health); });
            },
            [this, generation](const Snapshots& snapshots) {
                post(generation,
                     [snapshots](CodexLiveActivity& live) { live.handleRuntimeActivities(snapshots); });
            });
    }
    if (defaults || m_uses.codexResourceFactory) {
        StoreServices::ResourceCallback resources =
            [this, generation](const std::optional<AgentResourceSnapshot>& sample) {
                post(generation, [sample](CodexLiveActivity& live) {
                    // An empty sample replaces the last one too, and the signal goes out for each
                    // delivered sample, changed or not.
                    live.m_resources = sample;
                    Q_EMIT live.codexResourcesChanged();
                });
            };
        if (m_uses.codexResourceFactory)
            m_resourceObserver = m_uses.codexResourceFactory(std::move(resources));
        else // Linux has no Codex app bundle to measure: it starts, and reports nothing.
            m_resourceObserver = std::make_unique<CodexResourceObserver>(std::move(resources));
    }
    // Shared by both kinds of activity observer. Only the default one also receives a hint
    // callback, so handleActivityHint is not reached with a factory-made observer.
    auto fileHandler = [this, generation](const Snapshots& snapshots) {
        post(generation, [snapshots](CodexLiveActivity& live) { live.handleFileActivities(snapshots); });
    };
    if (m_uses.codexActivityFactory)
        m_activityObserver = m_uses.codexActivityFactory(fileHandler);
    else
        m_activityObserver = std::make_unique<CodexActivityObserver>(
            home,
            [this, generation](const QString& sessionID) {
                post(generation,
                     [sessionID](CodexLiveActivity& live) { live.handleActivityHint(sessionID); });
            },
            fileHandler);
}

void CodexLiveActivity::handleFileActivities(const Snapshots& snapshots)
{
    // One reading of the clock serves the whole batch, so all entries are judged at the same
    // moment.
    const Instant now = m_uses.clock.now();
    QStringList rearm;
    for (auto entry = snapshots.cbegin(); entry != snapshots.cend(); ++entry) {
        const auto before = m_fileActivities.constFind(entry.key());
        const std::optional<Instant> previous =
            before == m_fileActivities.cend() ? std::nullopt : before->lastActivityAt;
        // Only a changed timestamp counts as new activity. A conversation seen for the first time
        // without a timestamp compares empty with empty and is skipped.
        if (entry->lastActivityAt == previous)
            continue;
        // The runtime's own snapshot is preferred; the published activity stands in when the
        // runtime has none for this conversation.
        std::optional<CodexActivitySnapshot> known;
        if (const auto runtime = m_runtimeActivities.constFind(entry.key());
            runtime != m_runtimeActivities.cend())
            known = *runtime;
        else if (const auto shown = m_activities.constFind(entry.key()); shown != m_activities.cend())
            known = *shown;
        if (CodexActivityFusion::shouldRearm(*entry, known, now))
            rearm.append(entry.key());
    }
    // Replaced only after the loop, which needs the old timestamps for its comparison.
    m_fileActivities = snapshots;
    updateCodexRuntimeSelection(rearm);
    publishCodexActivities();
}

namespace {

// Waiting for the user or for an approval still counts as active, because the turn has not ended.
bool isActive(SessionPhase phase)
{
    return phase == SessionPhase::running || phase == SessionPhase::waitingForUser ||
           phase == SessionPhase::waitingForApproval;
}

std::optional<CodexActivitySnapshot> entry(const CodexLiveActivity::Snapshots& map, const QString& id)
{
    const auto found = map.constFind(id);
    return found == map.cend() ? std::nullopt : std::optional(*found);
}

// A missing snapshot gives unknown, which isActive rejects, so a conversation that vanishes from
// the runtime reports looks the same as one whose turn ended.
SessionPhase phaseOf(const std::optional<CodexActivitySnapshot>& snapshot, Instant now)
{
    return snapshot ? snapshot->phaseAt(now) : SessionPhase::unknown;
}

} // namespace

void CodexLiveActivity::handleRuntimeActivities(const Snapshots& snapshots)
{
    const Instant now = m_uses.clock.now();
    // Kept because both loops below compare the state before this report with the state after it.
    const Snapshots previous = m_runtimeActivities;
    m_runtimeActivities.clear();
    // A report may still carry conversations that are no longer followed; only ids in the current
    // selection are kept.
    for (auto snapshot = snapshots.cbegin(); snapshot != snapshots.cend(); ++snapshot)
        if (m_runtimeIDs.contains(snapshot.key()))
            m_runtimeActivities.insert(snapshot.key(), *snapshot);

    QStringList rearm;
    for (auto file = m_fileActivities.cbegin(); file != m_fileActivities.cend(); ++file) {
        const std::optional<CodexActivitySnapshot> before = entry(previous, file.key());
        const std::optional<CodexActivitySnapshot> after = entry(m_runtimeActivities, file.key());
        const auto phase = [](const auto& snapshot) {
            return snapshot ? std::optional(snapshot->phase) : std::nullopt;
        };
        const auto turn = [](const auto& snapshot) { return snapshot ? snapshot->turnID : std::nullopt; };
        // Appearing or disappearing also counts as a change, since an empty phase differs from any
        // real one. With the same phase and turn on both sides there is nothing to decide.
        if (phase(before) == phase(after) && turn(before) == turn(after))
            continue;
        const std::optional<CodexActivitySnapshot> known = after ? after : entry(m_activities, file.key());
        if (CodexActivityFusion::shouldRearm(*file, known, now))
            rearm.append(file.key());
    }
    for (auto hint = m_runtimeWriteHints.cbegin(); hint != m_runtimeWriteHints.cend(); ++hint) {
        // For a write noted at 100, a turn seen ending at 120 re-arms the conversation, but one
        // seen ending at 130 does not, as the limit itself is excluded.
        if (now - *hint >= 30)
            continue;
        if (isActive(phaseOf(entry(previous, hint.key()), now)) &&
            !isActive(phaseOf(entry(m_runtimeActivities, hint.key()), now)))
            rearm.append(hint.key());
    }
    if (!rearm.isEmpty()) {
        // A used hint is removed so that one log write cannot re-arm again on the next report.
        // This waits until the loop is over, because removing entries would disturb its iterator.
        for (const QString& id : std::as_const(rearm))
            m_runtimeWriteHints.remove(id);
        updateCodexRuntimeSelection(rearm);
    }
    publishCodexActivities();
}

void CodexLiveActivity::handleActivityHint(const QString& sessionID)
{
    const QList<AgentSession> archive = m_uses.codex.archiveSessions();
    // Hints for conversations outside the archive are ignored, so they leave no entry in either
    // hint map.
    if (std::none_of(archive.cbegin(), archive.cend(),
                     [&](const AgentSession& session) { return session.id == sessionID; }))
        return;
    const Instant now = m_uses.clock.now();
    // Noted before the phase check, so that handleRuntimeActivities can find the write if the
    // running turn ends soon after.
    m_runtimeWriteHints.insert(sessionID, now);
    // The desktop shows it busy: re-armed only if that turn ends within 30 s.
    if (isActive(phaseOf(entry(m_runtimeActivities, sessionID), now)))
        return;
    m_runtimeHints.insert(sessionID, now);
    // The conversation is re-armed right here, so the pending write must not cause a second re-arm
    // later.
    m_runtimeWriteHints.remove(sessionID);
    updateCodexRuntimeSelection({sessionID});
}

void CodexLiveActivity::handleHealth(CodexRuntimeHealth health)
{
    setRuntimeHealth(health);
    // Any other health value leaves the last issue text in place until a connection succeeds or
    // the observers are stopped.
    if (health == CodexRuntimeHealth::connected)
        setRuntimeIssue(std::nullopt);
}

void CodexLiveActivity::setRuntimeHealth(CodexRuntimeHealth health)
{
    publish(this, m_runtimeHealth, health, &CodexLiveActivity::codexRuntimeHealthChanged);
}

void CodexLiveActivity::setRuntimeIssue(std::optional<QString> issue)
{
    publish(this, m_runtimeIssue, std::move(issue), &CodexLiveActivity::codexRuntimeIssueChanged);
}

void CodexLiveActivity::stopCodexActivity()
{
    // Changed first, so reports already queued by the old observers fail the check in post and
    // cannot refill the state cleared below.
    m_generation = QUuid::createUuid();
    if (m_activityObserver)
        m_activityObserver->stop();
    // An empty pointer makes observing() false and lets the next observeCodexActivity start a new
    // set of observers.
    m_activityObserver.reset();
    if (m_runtimeObserver)
        m_runtimeObserver->stop();
    m_runtimeObserver.reset();
    setRuntimeHealth(CodexRuntimeHealth::stopped);
    setRuntimeIssue(std::nullopt);
    // Recovery is allowed at once after a restart. The session the user selected is not cleared
    // here.
    m_lastRecoveryAt.reset();
    m_runtimeIDs.clear();
    m_runtimeHints.clear();
    m_runtimeWriteHints.clear();
    m_runtimeActivities.clear();
    m_fileActivities.clear();
    if (m_resourceObserver)
        m_resourceObserver->stop();
    m_resourceObserver.reset();
    publish(this, m_resources, std::nullopt, &CodexLiveActivity::codexResourcesChanged);
    assignActivities({});
    setCodexModelConfigurations({});
}

QString CodexLiveActivity::codexRuntimeStatusLabel() const
{
    // Connection comes first, then the pause, then the observer's health, so an old health value
    // cannot hide either of the first two.
    if (!m_uses.codex.codexIsConnected())
        return LuneL(u"实时状态：未连接"_s);
    const ObservationState& observation = m_uses.observation;
    if (!observation.sessionsEnabled || observation.suspended)
        return LuneL(u"实时状态：已暂停"_s);
    switch (m_runtimeHealth) {
    case CodexRuntimeHealth::connecting:
        return LuneL(u"实时状态：正在连接"_s);
    case CodexRuntimeHealth::connected:
        return LuneL(u"实时状态：已连接"_s);
    case CodexRuntimeHealth::retrying:
        return LuneL(u"实时状态：正在自动恢复"_s);
    case CodexRuntimeHealth::unavailable:
        return LuneL(u"实时状态：等待 Codex 桌面服务"_s);
    case CodexRuntimeHealth::unsupported:
        return LuneL(u"实时状态：暂不兼容，可复制检查结果反馈"_s);
    case CodexRuntimeHealth::stopped:
        break;
    }
    return LuneL(u"实时状态：尚未就绪"_s);
}

// Unavailable is left out on purpose of the label's meaning: waiting for the desktop service is a
// normal state, whereas retrying and unsupported are flagged.
bool CodexLiveActivity::codexRuntimeNeedsAttention() const
{
    const ObservationState& observation = m_uses.observation;
    return m_uses.codex.codexIsConnected() && observation.sessionsEnabled && !observation.suspended &&
           (m_runtimeHealth == CodexRuntimeHealth::retrying ||
            m_runtimeHealth == CodexRuntimeHealth::unsupported);
}

void CodexLiveActivity::recoverCodexRuntime()
{
    if (!m_uses.codex.codexIsConnected() || !observationLive())
        return;
    const Instant now = m_uses.clock.now();
    // Repeated requests are dropped for five seconds: after one at 100, a request at 104 does
    // nothing and one at 105 goes through.
    if (m_lastRecoveryAt && now - *m_lastRecoveryAt < 5)
        return;
    m_lastRecoveryAt = now;
    // Without a runtime observer there is nothing to reconnect, so a forced read is requested
    // instead; when it succeeds, sessionsRead can start the observers.
    if (!m_runtimeObserver) {
        m_uses.codex.refreshCodex(true);
        return;
    }
    setRuntimeHealth(CodexRuntimeHealth::connecting);
    m_runtimeObserver->requestReconnect();
}

} // namespace ferrolune
