/*
 * Keeps one record per agent in a versioned JSON file and holds the records as JSON in memory.
 * load() gives no archive when one of its checks fails; replacing() returns a changed copy and
 * leaves the receiver alone, and save() writes an archive out. record() decodes on demand, so
 * entries for agents outside the directory list are carried along too.
 */
#include "core/connections/LocalDirectoryArchive.h"

#include "core/json/JsonCoding.h"
#include "core/json/JsonRecord.h"
#include "core/sessions/common/AgentIntegration.h"
#include "core/sessions/common/LocalDirectoryError.h"
#include "core/sessions/common/NativePath.h"
#include "core/sessions/common/PosixFile.h"
#include "core/sessions/workbuddy/LocalAgentArchiveFile.h"
#include "core/storage/ArchiveWriteError.h"
#include "core/storage/DurableArchiveWriter.h"

#include <cerrno>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Case = LocalDirectoryError::Case;

std::string key(const AgentProvider& provider)
{
    return provider.rawValue().toStdString();
}

bool linked(const QString& path)
{
    struct stat status
    {};
    // lstat looks at the last component itself, where stat would follow the link. If it fails, as
    // for a file not yet written, the second test alone decides.
    return (::lstat(nativePath(path).constData(), &status) == 0 && S_ISLNK(status.st_mode)) ||
           PosixFile::passesThroughLink(path);
}

} // namespace

// An object instead of a null value, because load() requires one under "providers" even when there
// are no records.
LocalDirectoryArchive::LocalDirectoryArchive() : m_providers(Json::object()) {}

bool LocalDirectoryArchive::validRecord(const AgentProvider& provider, const LocalDirectoryRecord& record)
{
    if (record.sessions.size() > maximumSessions)
        return false;
    // The closing colon matters: for an agent "abc" the prefix is "local-directory:abc:", which an
    // id of an agent "abcd" does not match.
    const QString prefix = u"local-directory:"_s + provider.rawValue() + u':';
    // One session that breaks a rule fails the whole record; an empty list passes.
    return std::all_of(record.sessions.cbegin(), record.sessions.cend(), [&](const AgentSession& session) {
        return session.provider == provider && !session.isDemo && session.phase == SessionPhase::unknown &&
               session.messages.isEmpty() && session.summary.isEmpty() && session.id.startsWith(prefix);
    });
}

// Keeps two outcomes apart: an empty archive means no file exists yet, no value means one may
// exist but cannot be used. A folder that may not be searched, for instance, fails with EACCES,
// not ENOENT, and gives no value.
std::optional<LocalDirectoryArchive> LocalDirectoryArchive::load(const QString& path)
{
    struct stat status
    {};
    // Only a file that is not there at all means a first start; anything else unusable.
    if (::lstat(nativePath(path).constData(), &status) != 0)
        return errno == ENOENT ? std::optional(LocalDirectoryArchive()) : std::nullopt;
    if (S_ISLNK(status.st_mode) || PosixFile::passesThroughLink(path))
        return std::nullopt;
    const std::optional<QByteArray> bytes = LocalAgentArchiveFile::read(path, maximumFileSize);
    if (!bytes)
        return std::nullopt;
    // Standard exceptions from parsing or decoding end as no value, so bad content is reported
    // through the result.
    try {
        const Json document =
            parseJson(std::string_view(bytes->constData(), static_cast<size_t>(bytes->size())));
        if (requiredField<int>(document, "schemaVersion") != 1)
            return std::nullopt;
        const Json* providers = jsonMember(document, "providers");
        if (!providers || !providers->is_object())
            return std::nullopt;
        // Every member must be a record; only the directory agents' are checked further.
        for (const auto& [name, value] : providers->items()) {
            // Decoded just to check it; the JSON itself is kept, and record() decodes it again.
            const auto record = decodeJson<LocalDirectoryRecord>(value);
            const AgentProvider provider(QString::fromStdString(name));
            if (AgentIntegration::directoryProviders().contains(provider) && !validRecord(provider, record))
                return std::nullopt;
        }
        LocalDirectoryArchive archive;
        archive.m_providers = *providers;
        return archive;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QByteArray LocalDirectoryArchive::encoded() const
{
    Json document = Json::object();
    // Has to match the version that load() accepts.
    document["schemaVersion"] = 1;
    document["providers"] = m_providers;
    const std::string text = dumpJson(document);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

void LocalDirectoryArchive::save(const QString& path) const
{
    // load() refuses such a path as well, so an archive written there could not be read back.
    if (linked(path))
        throw LocalDirectoryError(Case::invalidArchive);
    const QByteArray bytes = encoded();
    // The limit is the one load() hands to its read. Checking it before the write leaves the
    // existing file as it was.
    if (bytes.size() > maximumFileSize)
        throw LocalDirectoryError(Case::invalidArchive);
    try {
        DurableArchiveWriter::write(bytes, path);
    } catch (const ArchiveWriteError& error) {
        // A path refused by the writer gives the same error as the link check above. Other write
        // errors keep their type, so callers of save() have to expect both.
        if (error.reason() == ArchiveWriteError::Case::unsafePath)
            throw LocalDirectoryError(Case::invalidArchive);
        throw;
    }
}

std::optional<LocalDirectoryRecord> LocalDirectoryArchive::record(const AgentProvider& provider) const
{
    const auto member = m_providers.find(key(provider));
    if (member == m_providers.end())
        return std::nullopt;
    // An entry here was either decoded once by load() or encoded by replacing().
    return decodeJson<LocalDirectoryRecord>(*member);
}

LocalDirectoryArchive LocalDirectoryArchive::replacing(const AgentProvider& provider,
                                                       const LocalDirectoryRecord& record) const
{
    LocalDirectoryArchive copy = *this;
    // Adds the agent's entry or overwrites it whole, merging nothing from the old record. The
    // record is not run through validRecord(), and nothing reaches the disk until save() is called
    // on the copy.
    copy.m_providers[key(provider)] = encodeJson(record);
    return copy;
}

} // namespace ferrolune
