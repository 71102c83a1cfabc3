#pragma once

#include "core/continuity/IdleProjectBookInterface.h"
#include "core/continuity/IdleProjectRepository.h"

namespace ferrolune {

// The idle threshold and the user's decisions over idle-projects.json. A value: every failed
// operation leaves it exactly as it was. While the file cannot be read it refuses to write, so a
// damaged or foreign file stays untouched until a reload succeeds.
class IdleProjectBook final : public IdleProjectBookInterface
{
public:
    static constexpr int maximumNameCharacters = 200;
    // Days of a snooze when none were given.
    static constexpr int defaultSnoozeDays = 3;

    // Reads the file at once; a failure ends in storageError.
    explicit IdleProjectBook(QString fileURL);

    std::unique_ptr<IdleProjectBookInterface> clone() const override;

    std::optional<IdleProjectError> storageError() const override { return m_storageError; }
    const IdleProjectArchive& archive() const override { return m_archive; }
    int thresholdDays() const { return m_archive.thresholdDays; }
    const QList<IdleProjectDecision>& decisions() const { return m_archive.decisions; }
    bool canWrite() const { return !m_storageError; }

    void decide(IdleProjectDecision::Kind kind, const QList<IdleProject>& projects,
                const QList<AgentSession>& sessions, std::optional<int> snoozeDays, Instant now) override;
    void forget(const QString& key) override;
    void setThreshold(int days) override;
    void reload() override;

    // The name a decision keeps: whole user-perceived characters, at most 200 of them and 1024
    // UTF-8 bytes.
    static QString storedName(const QString& displayName);

private:
    void commit(const IdleProjectArchive& next);

    std::optional<IdleProjectError> m_storageError;
    IdleProjectArchive m_archive;
    IdleProjectRepository m_repository;
    // The bytes the file held when last read or written; nothing when there was no file.
    std::optional<QByteArray> m_persisted;
};

} // namespace ferrolune
