#pragma once

#include "core/continuity/ContinuityFile.h"
#include "core/json/JsonRecord.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace ferrolune {

// One versioned JSON archive in its file, written pretty with sorted keys. A save goes only over
// the very bytes its caller last read or wrote: any other change of the file, even one that
// decodes to the same archive (spacing, a key a newer version added), is `changedOnDisk`.
// `Error` has the cases invalidArchive, unsupportedVersion, archiveTooLarge, storageUnavailable
// and changedOnDisk; `validate` throws one of them.
template <typename Archive, typename Error> class ContinuityArchiveFile
{
public:
    using Validate = void (*)(const Archive&);

    ContinuityArchiveFile(QString path, qint64 maximumBytes, Validate validate)
        : m_path(std::move(path)), m_maximumBytes(maximumBytes), m_validate(validate)
    {}

    const QString& fileURL() const { return m_path; }

    // Nothing when no file exists.
    std::optional<Archive> load() const
    {
        std::optional<Archive> archive;
        load(archive);
        return archive;
    }

    // Reads the archive into `archive` (nothing when no file exists) and yields the bytes it was
    // decoded from, to hand to write() later.
    std::optional<QByteArray> load(std::optional<Archive>& archive) const
    {
        std::optional<QByteArray> bytes;
        try {
            bytes = ContinuityFile::read(m_path, m_maximumBytes);
        } catch (const ContinuityFile::Error& error) {
            switch (error.failure) {
            case ContinuityFile::Failure::notRegular:
                fail(Case::invalidArchive);
            case ContinuityFile::Failure::tooLarge:
                fail(Case::archiveTooLarge);
            case ContinuityFile::Failure::unavailable:
            case ContinuityFile::Failure::changed:
                fail(Case::storageUnavailable);
            }
        }
        if (!bytes) {
            archive.reset();
            return bytes;
        }
        Json document;
        std::int64_t version = 0;
        try {
            document = parseJson(*bytes);
            version = decodeJson<Header>(document).schemaVersion;
        } catch (const JsonDecodeError&) {
            fail(Case::invalidArchive);
        }
        if (version != Archive::currentSchemaVersion)
            fail(Case::unsupportedVersion);
        try {
            archive = decodeJson<Archive>(document);
        } catch (const JsonDecodeError&) {
            fail(Case::invalidArchive);
        }
        m_validate(*archive);
        return bytes;
    }

    // The checked bytes of `archive`, ready for write().
    QByteArray encode(const Archive& archive) const
    {
        QByteArray bytes = encodeAnySize(archive);
        if (bytes.size() > m_maximumBytes)
            fail(Case::archiveTooLarge);
        return bytes;
    }

    // The same without the size limit, for a caller that makes the archive fit.
    QByteArray encodeAnySize(const Archive& archive) const
    {
        m_validate(archive);
        try {
            return QByteArray::fromStdString(dumpJson(encodeJson(archive), 2));
        } catch (...) {
            fail(Case::invalidArchive);
        }
    }

    // Replaces the file with `bytes` when it still holds exactly `expected` (nothing: no file),
    // the bytes last read or written.
    void write(const QByteArray& bytes, const std::optional<QByteArray>& expected) const
    {
        try {
            ContinuityFile::write(bytes, m_path, expected);
        } catch (const ContinuityFile::Error& error) {
            fail(error.failure == ContinuityFile::Failure::changed ? Case::changedOnDisk
                                                                   : Case::storageUnavailable);
        }
    }

    void save(const Archive& archive, const std::optional<QByteArray>& expected) const
    {
        write(encode(archive), expected);
    }

protected:
    using Case = typename Error::Case;

    [[noreturn]] static void fail(Case reason) { throw Error(reason); }

private:
    // The version alone, so a later version is named as such whatever its shape.
    struct Header
    {
        std::int64_t schemaVersion = 0;

        template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
        {
            field("schemaVersion", self.schemaVersion);
        }
    };

    QString m_path;
    qint64 m_maximumBytes;
    Validate m_validate;
};

} // namespace ferrolune
