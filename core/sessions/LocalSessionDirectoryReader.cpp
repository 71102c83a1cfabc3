#include "core/sessions/LocalSessionDirectoryReader.h"

#include "core/model/ProjectWorkspace.h"
#include "core/sessions/common/AgentIntegration.h"
#include "core/sessions/common/LocalDirectoryError.h"
#include "core/sessions/cursor/CursorSessionReader.h"
#include "core/sessions/gemini/GeminiSessionReader.h"
#include "core/sessions/harness/DeepSeekHarnessSessionReader.h"
#include "core/sessions/jsonl/JsonlSessionReader.h"
#include "core/sessions/kimi/KimiSessionReader.h"
#include "core/sessions/opencode/OpenCodeSessionReader.h"

#include <algorithm>
#include <initializer_list>

using namespace Qt::StringLiterals;

namespace ferrolune {

LocalSessionDirectoryReader::LocalSessionDirectoryReader(const QString& home, Environment environment,
                                                         int sessionLimit)
    : m_roots(home, std::move(environment)), m_sessionLimit(std::clamp(sessionLimit, 1, 500))
{
    // Which reader reads which agents: one reader per family, kept for this object's lifetime.
    const auto add = [&](std::unique_ptr<LocalSessionReader> reader,
                         std::initializer_list<AgentProvider> providers) {
        for (const AgentProvider& provider : providers)
            m_readerOf.insert(provider, reader.get());
        m_readers.push_back(std::move(reader));
    };
    add(std::make_unique<JsonlSessionReader>(m_roots, m_sessionLimit),
        {AgentProvider::claude, AgentProvider::qwenCode, AgentProvider::codeBuddy, AgentProvider::qoder});
    add(std::make_unique<KimiSessionReader>(m_roots, m_sessionLimit), {AgentProvider::kimiCode});
    add(std::make_unique<DeepSeekHarnessSessionReader>(m_roots, m_sessionLimit),
        {AgentProvider::deepSeekHarness});
    add(std::make_unique<GeminiSessionReader>(m_roots, m_sessionLimit), {AgentProvider::geminiCLI});
    add(std::make_unique<OpenCodeSessionReader>(m_roots, m_sessionLimit), {AgentProvider::openCode});
    add(std::make_unique<CursorSessionReader>(m_roots, m_sessionLimit), {AgentProvider::cursor});
}

LocalSessionDirectoryReader::~LocalSessionDirectoryReader() = default;

QString LocalSessionDirectoryReader::databaseCopyRoot() const
{
    return m_roots.databaseCopyRoot();
}

QStringList LocalSessionDirectoryReader::observationRoots(const AgentProvider& provider) const
{
    QStringList roots = m_roots.dataRoots(provider);
    if (provider == AgentProvider::openCode) {
        try {
            if (const auto database = m_roots.openCodeDatabaseOverride())
                roots.append(ProjectWorkspace::standardizedPath(*database + u"/.."_s));
        } catch (const LocalDirectoryError&) {
            // An unusable override is reported by the read itself.
        }
    }
    roots.removeDuplicates();
    return roots;
}

LocalDirectorySnapshot LocalSessionDirectoryReader::read(const AgentProvider& provider, Instant now) const
{
    const LocalSessionReader* reader = m_readerOf.value(provider);
    if (!reader || !AgentIntegration::directoryProviders().contains(provider))
        throw LocalDirectoryError(LocalDirectoryError::Case::unsupportedFormat);
    return reader->read(provider, now);
}

} // namespace ferrolune
