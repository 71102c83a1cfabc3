/*
 * Builds journal lines as JSON text and stores the resources they refer to, so that lengths and
 * digests in a test's log agree with the files on disk. The header, event and commit lines share
 * one envelope from system(), while the snapshot base makes its own. Data flows from content to
 * reference to line: resource() writes the content and returns its reference, which the caller
 * then puts into an event or a manifest. Lines come back without a newline, ready to be joined
 * into a log or turned into a list by rows().
 */
#include "QwenJournalBuilder.h"

#include "testsupport/TemporaryDirectory.h"

#include <QCryptographicHash>
#include <filesystem>

namespace ferrolune::test {

QwenJournalBuilder::QwenJournalBuilder(std::string runtimeRoot, std::string sessionId, std::string generation)
    : m_runtimeRoot(std::move(runtimeRoot)), m_sessionId(std::move(sessionId)),
      m_generation(std::move(generation))
{}

Json QwenJournalBuilder::key() const
{
    // Tenant and workspace are constants, so the keys of two builders differ only by session id,
    // and the lines of one builder agree on their key.
    return {{"tenantId", "local"}, {"workspaceId", "/work/app"}, {"sessionId", m_sessionId}};
}

std::string QwenJournalBuilder::digest(const std::string& content)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(content), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

Json QwenJournalBuilder::reference(const std::string& kind, const std::string& content)
{
    const std::string hash = digest(content);
    // size() counts bytes, not characters: a title with "é" in UTF-8 declares one more than its
    // letters.
    return {{"kind", kind},
            {"resourceId", hash},
            {"schemaVersion", 1},
            {"byteLength", content.size()},
            {"digest", hash}};
}

Json QwenJournalBuilder::resource(const std::string& kind, const std::string& content,
                                  const std::optional<std::string>& resourceId) const
{
    Json ref = reference(kind, content);
    // A given id changes only the file name; digest and length still describe the content.
    if (resourceId)
        ref["resourceId"] = *resourceId;
    // Taken after the override, because the path ends in the resource id.
    const std::string path = resourcePath(ref);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    writeFile(path, content);
    return ref;
}

Json QwenJournalBuilder::titleResource(const std::string& title) const
{
    // The hashed content is the compact dump: title "x" gives {"title":"x"}, 13 bytes.
    return resource("managed-session_metadata", Json{{"title", title}}.dump());
}

std::string QwenJournalBuilder::resourcePath(const Json& reference) const
{
    // Works from the reference alone, so a copy with an edited resourceId gives the path of the
    // edited name, whether or not a file is there. Both members must be present as strings.
    return m_runtimeRoot + "/resources/" + m_sessionId + "/" + reference["kind"].get<std::string>() + "/" +
           reference["resourceId"].get<std::string>();
}

Json QwenJournalBuilder::system(const std::string& subtype, const Json& body) const
{
    return {{"type", "system"}, {"subtype", subtype}, {"sessionId", m_sessionId}, {"managedSession", body}};
}

std::string QwenJournalBuilder::header() const
{
    Json line = system("managed_session_header_v1", {{"formatVersion", 1},
                                                     {"minimumReader", m_generation},
                                                     {"engine", "managed"},
                                                     {"sessionKey", key()}});
    line["cwd"] = "/work/app";
    return line.dump();
}

std::string QwenJournalBuilder::metadataEvent(std::int64_t sequence, const Json& recordRef,
                                              std::int64_t version) const
{
    return system("managed_session_event_v1",
                  {{"v", 1},
                   {"sessionKey", key()},
                   {"sequence", sequence},
                   {"kind", "domain.committed"},
                   {"payload",
                    {{"domain", "session_metadata"}, {"version", version}, {"recordRef", recordRef}}}})
        .dump();
}

std::string QwenJournalBuilder::otherEvent(std::int64_t sequence) const
{
    return system("managed_session_event_v1",
                  {{"v", 1}, {"sessionKey", key()}, {"sequence", sequence}, {"kind", "message.appended"}})
        .dump();
}

std::string QwenJournalBuilder::commit(std::int64_t first, std::int64_t last, std::int64_t count) const
{
    // The count is written as given: commit(5, 7, 2) contradicts itself on purpose, while the
    // overload with two arguments would write 3.
    return system("managed_session_commit_v1",
                  {{"firstSequence", first}, {"lastSequence", last}, {"eventCount", count}})
        .dump();
}

std::string QwenJournalBuilder::conversation(const std::string& text) const
{
    return Json{{"type", "user"}, {"sessionId", m_sessionId}, {"cwd", "/work/app"}, {"message", text}}.dump();
}

Json QwenJournalBuilder::manifest(std::int64_t committedSequence, const Json& titleRef) const
{
    // The page is only referenced and never written, so no file stands behind it. As the sole
    // page, it also supplies the total length and digest.
    const std::string page = "page content";
    return {{"format", "qwen-managed-local-journal-snapshot/1"},
            {"sessionKey", key()},
            {"pages", Json::array({reference("managed-local-journal-snapshot-page", page)})},
            {"byteLength", page.size()},
            {"digest", digest(page)},
            {"committedSequence", committedSequence},
            {"lastCommitDigest", digest("last commit")},
            {"lastRecordUuid", "record-1"},
            {"resources", Json::array()},
            {"titleRef", titleRef},
            {"sourceRef", nullptr}};
}

std::string QwenJournalBuilder::snapshotBase(const Json& manifest) const
{
    // Digest and file come from the same dump, so a manifest altered before this call still
    // matches its reference.
    const Json ref = resource("managed-local-journal-snapshot", manifest.dump());
    return Json{
        {"type", "system"},
        {"subtype", "managed_session_snapshot_base_v1"},
        {"sessionId", m_sessionId},
        {"uuid", "base-1"},
        {"parentUuid", nullptr},
        {"managedSessionSnapshot",
         {{"format", "qwen-managed-local-journal-snapshot/1"}, {"sessionKey", key()}, {"manifest", ref}}}}
        .dump();
}

QList<QByteArray> QwenJournalBuilder::rows(std::initializer_list<std::string> lines)
{
    QList<QByteArray> result;
    for (const std::string& line : lines)
        result.append(QByteArray::fromStdString(line));
    return result;
}

} // namespace ferrolune::test
