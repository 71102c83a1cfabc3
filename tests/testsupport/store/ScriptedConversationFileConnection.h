#pragma once

#include "core/conversations/ConversationFileConnectionInterface.h"
#include "core/conversations/ImportedSessionRepositoryError.h"

#include <QSemaphore>
#include <QStringList>
#include <atomic>
#include <memory>

namespace ferrolune {

// What every copy of one scripted connection shares: whether it can refresh, the batch a commit
// or a refresh saves, and a gate that holds the worker's step until the test opens it.
struct FileScript
{
    bool canRefresh = true;
    std::optional<ImportedConversationBatch> batch;
    std::atomic<bool> hold = false;
    QSemaphore gate;
    std::atomic<int> workerSteps = 0;
};

// A conversation-file connection that records, per copy, the steps it went through.
class ScriptedConversationFileConnection final : public ConversationFileConnectionInterface
{
public:
    explicit ScriptedConversationFileConnection(std::shared_ptr<FileScript> script)
        : m_script(std::move(script))
    {}

    std::unique_ptr<ConversationFileConnectionInterface> clone() const override
    {
        return std::make_unique<ScriptedConversationFileConnection>(*this);
    }
    void prepareSelection(const QString& url, ConversationImportFormat, bool) override
    {
        work(QStringLiteral("select ") + url);
    }
    void prepareReconfirmation() override { work(QStringLiteral("previewAgain")); }
    void validatePreview() override { work(QStringLiteral("validate")); }
    bool commitPreview(Instant, const Save& save) override
    {
        return saveBatch(QStringLiteral("commit"), save);
    }
    void refresh(Instant) override { work(QStringLiteral("refresh")); }
    bool saveRefresh(Instant, const Save& save) override
    {
        return saveBatch(QStringLiteral("saveRefresh"), save);
    }
    void cancelPreview() override { steps.append(QStringLiteral("cancelPreview")); }
    void disconnect() override { steps.append(QStringLiteral("disconnect")); }
    bool canRefresh() const override { return m_script->canRefresh; }
    std::optional<QString> selectedURL() const override { return std::nullopt; }
    std::optional<QString> previewURL() const override { return std::nullopt; }

    QStringList steps;
    std::optional<QString> saveError;

private:
    void work(const QString& step)
    {
        if (m_script->hold)
            m_script->gate.acquire();
        ++m_script->workerSteps;
        steps.append(step);
    }

    bool saveBatch(const QString& step, const Save& save)
    {
        steps.append(step);
        if (!m_script->batch)
            return false;
        try {
            save(*m_script->batch);
        } catch (const ImportedSessionRepositoryError& error) {
            saveError = error.message();
            return false;
        }
        return true;
    }

    std::shared_ptr<FileScript> m_script;
};

} // namespace ferrolune
