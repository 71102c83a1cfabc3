#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>
#include <string_view>

namespace ferrolune {

// Replaces a file of the data directory so that a reader always finds the
// whole old or the whole new content, the previous content stays beside it as
// "<name>.bak", nothing is written through a symbolic link or over a file that
// changed meanwhile, and everything has reached the disk before returning.
// Stateless; each caller serialises its own writes to one file.
class DurableArchiveWriter final
{
public:
    // Largest file read or written; exactly this size is accepted.
    static constexpr qint64 maximumSize = 67108864;

    // What the caller believes the file holds, checked before anything is written.
    class Expectation
    {
    public:
        // No check.
        static Expectation none() { return Expectation(false, std::nullopt); }
        // The exact bytes last read or written; nothing when the caller saw no file.
        static Expectation bytes(const std::optional<QByteArray>& bytes);
        // The same given by their digest(), for a caller that does not hold them.
        static Expectation digest(std::optional<QByteArray> digest)
        {
            return Expectation(true, std::move(digest));
        }

        bool isActive() const { return m_active; }
        const std::optional<QByteArray>& expectedDigest() const { return m_digest; }

    private:
        Expectation(bool active, std::optional<QByteArray> digest)
            : m_active(active), m_digest(std::move(digest))
        {}
        bool m_active;
        std::optional<QByteArray> m_digest;
    };

    // What the writer compares contents by: a file it checks is read in pieces and never held
    // whole. BLAKE2b-256, as strong as SHA-256 and several times faster in Qt's implementation:
    // one save of a full archive reads and compares the file and its backup several times.
    static QByteArray digest(QByteArrayView data);

    // Replaces the file at the absolute `path` with `data`. Throws
    // ArchiveWriteError, or std::system_error when its directory cannot be created.
    static void write(QByteArrayView data, const QString& path);
    static void write(QByteArrayView data, const QString& path, const Expectation& expectation);

    // Takes the pieces of a streamed write in order, writing each as it comes (so pieces of some
    // kilobytes are best). Throws ArchiveWriteError: unavailable when a write fails, unsafePath
    // once more than maximumSize bytes came.
    using Sink = std::function<void(std::string_view)>;
    // Replaces the file at the absolute `path` with the bytes `produce` hands to its sink, for a
    // file that can be rebuilt from elsewhere: the content is never held whole and no backup is
    // kept, while the link and ownership checks, the refusal of a file replaced meanwhile, the
    // atomic replacement and the syncs are write()'s. Throws as write() does, and passes on
    // what `produce` throws; the file is then left as it was and no temporary stays.
    static void writeStreaming(const QString& path, const std::function<void(const Sink&)>& produce);

    // Reads a data-directory file with the writer's checks (no link in its
    // place or on the way, a regular file of ours with one link, at most
    // `limit` bytes). Nothing when it or its directory does not exist.
    // Throws ArchiveWriteError.
    static std::optional<QByteArray> read(const QString& path, qint64 limit = maximumSize);
    // The digest() of that file's content, read in pieces with the same checks; nothing when it
    // or its directory does not exist.
    static std::optional<QByteArray> readDigest(const QString& path, qint64 limit = maximumSize);

    // The temporary files are named this followed by a UUID.
    static constexpr const char* temporaryPrefix = ".ferrolune-write-";
};

} // namespace ferrolune
