#pragma once

#include "app/store/ClipboardInterface.h"
#include "app/store/SourceOpeningServiceInterface.h"
#include "app/store/UrlOpenerInterface.h"
#include "core/continuity/IdleProjectBookInterface.h"
#include "core/continuity/IdleProjectDetectorInterface.h"
#include "core/continuity/ReminderInboxInterface.h"
#include "core/conversations/ConversationFileConnectionInterface.h"

#include <QStringList>

// Stand-ins for services whose behaviour no store test yet depends on: they hold no state worth
// asserting on beyond what they record.
namespace ferrolune {

class InertReminderInbox final : public ReminderInboxInterface
{
public:
    std::unique_ptr<ReminderInboxInterface> clone() const override
    {
        return std::make_unique<InertReminderInbox>(*this);
    }
    std::optional<ReminderInboxError> storageError() const override { return std::nullopt; }
    QList<ContinuityRecord> dueRecords(const QList<ContinuityRecord>&, const UserPreferences&, Instant,
                                       const QTimeZone&) const override
    {
        return {};
    }
    bool isAcknowledged(const ContinuityRecord&) const override { return false; }
    bool acknowledge(const ContinuityRecord&, const ReminderOccurrence&, const UserPreferences&, Instant,
                     const QTimeZone&) override
    {
        return false;
    }
    bool restore(const ContinuityRecord&, const ReminderOccurrence&) override { return false; }
    void reload() override {}
};

class InertIdleProjectBook final : public IdleProjectBookInterface
{
public:
    std::unique_ptr<IdleProjectBookInterface> clone() const override
    {
        return std::make_unique<InertIdleProjectBook>(*this);
    }
    std::optional<IdleProjectError> storageError() const override { return std::nullopt; }
    const IdleProjectArchive& archive() const override { return m_archive; }
    void decide(IdleProjectDecision::Kind, const QList<IdleProject>&, const QList<AgentSession>&,
                std::optional<int>, Instant) override
    {}
    void forget(const QString&) override {}
    void setThreshold(int days) override { m_archive.thresholdDays = days; }
    void reload() override {}

private:
    IdleProjectArchive m_archive;
};

class InertIdleProjectDetector final : public IdleProjectDetectorInterface
{
public:
    QList<IdleProject> idleProjects(const QList<AgentSession>&, const QList<IdleProjectDecision>&, int,
                                    Instant) const override
    {
        return {};
    }
    std::optional<Instant> latestActivity(const QString&, const QList<AgentSession>&) const override
    {
        return std::nullopt;
    }
};

class InertConversationFileConnection final : public ConversationFileConnectionInterface
{
public:
    std::unique_ptr<ConversationFileConnectionInterface> clone() const override
    {
        return std::make_unique<InertConversationFileConnection>(*this);
    }
    void prepareSelection(const QString&, ConversationImportFormat, bool) override {}
    void prepareReconfirmation() override {}
    void validatePreview() override {}
    bool commitPreview(Instant, const Save&) override { return false; }
    void refresh(Instant) override {}
    bool saveRefresh(Instant, const Save&) override { return false; }
    void cancelPreview() override {}
    void disconnect() override {}
    bool canRefresh() const override { return false; }
    std::optional<QString> selectedURL() const override { return std::nullopt; }
    std::optional<QString> previewURL() const override { return std::nullopt; }
};

class InertSourceOpeningService final : public SourceOpeningServiceInterface
{
public:
    SourceOpenAction action(const AgentSession&) const override { return {}; }
    QCoro::Task<void> open(SourceOpenAction) override { co_return; }
};

// Keeps what was copied.
class RecordingClipboard final : public ClipboardInterface
{
public:
    void setText(const QString& text) override { copied.append(text); }
    QStringList copied;
};

// Keeps what was opened and answers `refusal`: by default nothing, so it took each.
class RecordingUrlOpener final : public UrlOpenerInterface
{
public:
    QCoro::Task<std::optional<QString>> open(QUrl url) override
    {
        opened.append(url);
        return answered(refusal);
    }
    QList<QUrl> opened;
    std::optional<QString> refusal;
};

} // namespace ferrolune
