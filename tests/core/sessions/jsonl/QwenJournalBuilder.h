#pragma once

#include "core/json/JsonText.h"

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <optional>
#include <string>

namespace ferrolune::test {

// Writes the lines of a Qwen Code managed-session journal and the resources they point to,
// with real digests, below a runtime root.
class QwenJournalBuilder
{
public:
    QwenJournalBuilder(std::string runtimeRoot, std::string sessionId,
                       std::string generation = "managed-session/1");

    const std::string& sessionId() const { return m_sessionId; }
    Json key() const;

    // SHA-256 in lowercase hexadecimal digits.
    static std::string digest(const std::string& content);
    // A reference to `content` of `kind`, without writing it; the resource id is the digest.
    static Json reference(const std::string& kind, const std::string& content);
    // Writes `content` where a reference of `kind` and `resourceId` points (the digest by default).
    Json resource(const std::string& kind, const std::string& content,
                  const std::optional<std::string>& resourceId = std::nullopt) const;
    // Writes a metadata resource holding `title`.
    Json titleResource(const std::string& title) const;
    std::string resourcePath(const Json& reference) const;

    std::string header() const;
    std::string metadataEvent(std::int64_t sequence, const Json& recordRef, std::int64_t version = 1) const;
    std::string otherEvent(std::int64_t sequence) const;
    std::string commit(std::int64_t first, std::int64_t last, std::int64_t count) const;
    std::string commit(std::int64_t first, std::int64_t last) const
    {
        return commit(first, last, last - first + 1);
    }
    // A line of the conversation itself, which the journal's records ignore.
    std::string conversation(const std::string& text) const;

    // The manifest object of a snapshot committed up to `committedSequence`.
    Json manifest(std::int64_t committedSequence, const Json& titleRef) const;
    // Writes the manifest as a resource and returns the snapshot base line pointing to it.
    std::string snapshotBase(const Json& manifest) const;

    static QList<QByteArray> rows(std::initializer_list<std::string> lines);

private:
    Json system(const std::string& subtype, const Json& body) const;

    std::string m_runtimeRoot;
    std::string m_sessionId;
    std::string m_generation;
};

} // namespace ferrolune::test
