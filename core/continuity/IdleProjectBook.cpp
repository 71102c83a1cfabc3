#include "core/continuity/IdleProjectBook.h"

#include "core/continuity/IdleProjectDetector.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace ferrolune {

IdleProjectBook::IdleProjectBook(QString fileURL) : m_repository(std::move(fileURL))
{
    reload();
}

std::unique_ptr<IdleProjectBookInterface> IdleProjectBook::clone() const
{
    return std::make_unique<IdleProjectBook>(*this);
}

void IdleProjectBook::reload()
{
    try {
        std::optional<IdleProjectArchive> loaded;
        std::optional<QByteArray> bytes = m_repository.load(loaded);
        m_archive = loaded.value_or(IdleProjectArchive{});
        m_persisted = std::move(bytes);
        m_storageError.reset();
    } catch (const IdleProjectError& error) {
        m_storageError = error;
    } catch (...) {
        m_storageError = IdleProjectError(IdleProjectErrorCase::storageUnavailable);
    }
}

void IdleProjectBook::commit(const IdleProjectArchive& next)
{
    if (m_storageError)
        throw *m_storageError;
    QByteArray bytes;
    try {
        bytes = m_repository.encode(next);
        m_repository.write(bytes, m_persisted);
    } catch (const IdleProjectError&) {
        throw;
    } catch (...) {
        throw IdleProjectError(IdleProjectErrorCase::storageUnavailable);
    }
    m_persisted = std::move(bytes);
    m_archive = next;
}

void IdleProjectBook::setThreshold(int days)
{
    if (!IdleProjectDetector::isThresholdChoice(days))
        throw IdleProjectError(IdleProjectErrorCase::invalidArchive);
    IdleProjectArchive next = m_archive;
    next.thresholdDays = days;
    commit(next);
}

QString IdleProjectBook::storedName(const QString& displayName)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, displayName);
    qsizetype end = 0;
    qsizetype bytes = 0;
    for (int count = 0; count < maximumNameCharacters; ++count) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0)
            break;
        bytes += QStringView(displayName).sliced(end, next - end).toUtf8().size();
        if (bytes > IdleProjectRepository::maximumNameBytes)
            break;
        end = next;
    }
    return displayName.left(end);
}

void IdleProjectBook::decide(IdleProjectDecision::Kind kind, const QList<IdleProject>& projects,
                             const QList<AgentSession>& sessions, std::optional<int> snoozeDays, Instant now)
{
    if (projects.isEmpty())
        return;
    const IdleProjectDetector detector;
    QList<IdleProjectDecision> decisions = m_archive.decisions;
    for (const IdleProject& project : projects) {
        IdleProjectDecision decision;
        decision.key = project.id;
        decision.kind = kind;
        decision.decidedAt = now;
        decision.activityAtDecision =
            detector.latestActivity(project.id, sessions).value_or(project.lastActivityAt);
        if (kind == IdleProjectDecision::Kind::snoozed)
            decision.until =
                now + std::max(1, snoozeDays.value_or(defaultSnoozeDays)) * IdleProjectDetector::daySeconds;
        decision.displayName = storedName(project.displayName);
        decisions.removeIf([&](const IdleProjectDecision& earlier) { return earlier.key == decision.key; });
        decisions.append(std::move(decision));
    }
    if (decisions.size() > IdleProjectRepository::maximumEntries) {
        std::stable_sort(decisions.begin(), decisions.end(), [](const auto& left, const auto& right) {
            return left.decidedAt > right.decidedAt;
        });
        decisions.resize(IdleProjectRepository::maximumEntries);
    }
    IdleProjectArchive next = m_archive;
    next.decisions = std::move(decisions);
    commit(next);
}

void IdleProjectBook::forget(const QString& key)
{
    IdleProjectArchive next = m_archive;
    if (next.decisions.removeIf([&](const IdleProjectDecision& decision) { return decision.key == key; }) ==
        0)
        return;
    commit(next);
}

} // namespace ferrolune
