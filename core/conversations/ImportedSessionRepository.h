#pragma once

#include "core/conversations/ImportedArchiveKeptMembers.h"
#include "core/conversations/ImportedSessionRepositoryInterface.h"

#include <QString>
#include <memory>

namespace ferrolune {

// Owns imported-conversations.json: capped loading, validation, all-or-nothing merging and
// durable saving. A file it cannot read is never replaced.
class ImportedSessionRepository final : public ImportedSessionRepositoryInterface
{
public:
    static constexpr qint64 maximumFileBytes = 31457280;
    static constexpr qsizetype maximumSessions = 1000;
    static constexpr qsizetype maximumMessages = 25000;

    explicit ImportedSessionRepository(QString filePath);

    const QString& filePath() const { return m_filePath; }

    std::optional<ImportedSessionArchive> load() const override;
    // This copy's sessions, those of the file on disk when another writer changed it since, and
    // the batch, reconciled; writes nothing and changes nothing this copy holds.
    ImportedSessionArchive merging(const ImportedConversationBatch& batch,
                                   bool showingDemoData) const override;
    // Writes the archive's sessions united with this copy's and, when another writer changed the
    // file since, with that file's: a session either holds is never dropped. A change during the
    // write is merged in the same way and the write tried once more; a second change, a union
    // that breaks a limit or cannot be merged, or an unreadable file is thrown, the file left as
    // it was. What the values leave out (see ImportedArchiveKeptMembers) is written back with
    // the sessions it belongs to, of every file taken in (the one on disk winning where the
    // document's own members of both have a key). Returns the archive written.
    //
    // A refusal changes nothing this copy holds. Once the text is measured within the limit, only
    // writing it can fail: this copy then holds the file on disk taken in, as the save found it,
    // for its own copies of what the merge replaced are let go before the text is built. A full
    // disk (or quota) is thrown as std::system_error of its errno.
    ImportedSessionArchive save(const ImportedSessionArchive& archive) override;
    ImportedSessionArchive saveListed(ImportedSessionArchive archive, QList<AgentSession>& listed) override;

    // Throws ImportedSessionRepositoryError when the archive breaks a rule or a limit.
    static void validate(const ImportedSessionArchive& archive);
    // The session to keep for one identifier; throws when the two cannot be merged safely.
    static AgentSession reconcile(const AgentSession& existing, const AgentSession& incoming);

    // The file's text, with what `kept` holds of the sessions it writes: indented, or compact
    // when that would pass maximumFileBytes; throws limitExceeded when both would.
    static QByteArray encode(const ImportedSessionArchive& archive,
                             const ImportedArchiveKeptMembers& kept = {});

private:
    struct State;
    struct TakenIn;

    // The file's bytes read with the caps, nothing when it does not exist.
    std::optional<QByteArray> readBytes() const;
    // This copy's sessions united with the file on disk, decoding it only when another writer
    // changed it since (and merging() has not just done so); changes nothing this copy holds.
    // Throws when the file is unreadable or the union breaks a rule or a limit.
    TakenIn takeIn() const;
    // save() of an archive the call owns, which it lets go of before the text is built.
    ImportedSessionArchive write(ImportedSessionArchive archive);
    // The digest of the file's bytes, read in pieces with the same caps.
    std::optional<QByteArray> readDigest() const;
    // The valid archive the file holds, nothing when there is none; what it leaves out goes to
    // `kept` when given.
    std::optional<ImportedSessionArchive> readArchive(ImportedArchiveKeptMembers* kept) const;

    QString m_filePath;
    std::shared_ptr<State> m_state;
};

} // namespace ferrolune
