#include "core/sessions/LocalSessionDirectoryReader.h"

#include "core/model/AgentCatalog.h"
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
#include <map>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

std::unique_ptr<LocalSessionReader> familyReader(AgentDescriptor::SessionFamily family,
                                                 const LocalDirectoryRoots& roots, int sessionLimit)
{
    using enum AgentDescriptor::SessionFamily;
    switch (family) {
    case jsonl:
        return std::make_unique<JsonlSessionReader>(roots, sessionLimit);
    case kimi:
        return std::make_unique<KimiSessionReader>(roots, sessionLimit);
    case deepSeekHarness:
        return std::make_unique<DeepSeekHarnessSessionReader>(roots, sessionLimit);
    case gemini:
        return std::make_unique<GeminiSessionReader>(roots, sessionLimit);
    case openCode:
        return std::make_unique<OpenCodeSessionReader>(roots, sessionLimit);
    case cursor:
        return std::make_unique<CursorSessionReader>(roots, sessionLimit);
    case none:
        break;
    }
    return nullptr;
}

} // namespace

LocalSessionDirectoryReader::LocalSessionDirectoryReader(const QString& home, Environment environment,
                                                         int sessionLimit)
    : m_roots(home, std::move(environment)), m_sessionLimit(std::clamp(sessionLimit, 1, 500))
{
    // One reader per family, kept for this object's lifetime, reads the agents whose
    // descriptors name the family.
    std::map<AgentDescriptor::SessionFamily, const LocalSessionReader*> readers;
    for (const AgentProvider& provider : AgentIntegration::directoryProviders()) {
        const AgentDescriptor::SessionFamily family = AgentCatalog::find(provider)->sessionFamily;
        const LocalSessionReader*& reader = readers[family];
        if (!reader) {
            std::unique_ptr<LocalSessionReader> made = familyReader(family, m_roots, m_sessionLimit);
            if (!made)
                continue;
            reader = made.get();
            m_readers.push_back(std::move(made));
        }
        m_readerOf.insert(provider, reader);
    }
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
    if (!reader)
        throw LocalDirectoryError(LocalDirectoryError::Case::unsupportedFormat);
    return reader->read(provider, now);
}

} // namespace ferrolune
