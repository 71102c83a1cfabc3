#pragma once

#include "core/json/JsonCoding.h"
#include "core/storage/LuneLocalToolError.h"
#include "core/storage/LuneLocalToolFile.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <optional>

namespace ferrolune {

// One JSON-coded value of type T in one data-directory file (quick commands,
// terminal workspaces, notification preferences and ledger). Remembers the
// exact bytes it loaded and refuses to save once the file on disk is no
// longer those bytes; saves only after a successful load. A value: each owner
// keeps its own copy and serialises its calls.
template <typename T> class LuneLocalToolRepository
{
public:
    explicit LuneLocalToolRepository(const QString& url) : m_url(QDir::cleanPath(url)) {}

    const QString& url() const { return m_url; }

    // The stored value, or `defaultValue` when there is no file. Throws
    // LuneLocalToolError invalid, and then refuses every save until a load succeeds.
    T load(const T& defaultValue)
    {
        m_loaded = false;
        std::optional<QByteArray> bytes;
        try {
            bytes = LuneLocalToolFile::read(m_url);
        } catch (const LuneLocalToolError&) {
            throw LuneLocalToolError(LuneLocalToolError::Case::invalid);
        }
        T value = bytes ? decode(*bytes) : defaultValue;
        m_expected = std::move(bytes);
        m_loaded = true;
        return value;
    }

    // Throws LuneLocalToolError: invalid (never loaded, or the value encodes
    // to more than the limit), changed, unavailable.
    void save(const T& value)
    {
        if (!m_loaded)
            throw LuneLocalToolError(LuneLocalToolError::Case::invalid);
        LuneLocalToolFile::requireUnchanged(m_url, m_expected);
        QByteArray bytes;
        try {
            bytes = QByteArray::fromStdString(dumpJson(encodeJson<T>(value)));
        } catch (const std::exception&) {
            throw LuneLocalToolError(LuneLocalToolError::Case::unavailable);
        }
        if (bytes.size() > LuneLocalToolFile::maximumSize)
            throw LuneLocalToolError(LuneLocalToolError::Case::invalid);
        LuneLocalToolFile::write(bytes, m_url, m_expected);
        m_expected = std::move(bytes);
    }

private:
    static T decode(const QByteArray& bytes)
    {
        try {
            return decodeJson<T>(parseJson(bytes));
        } catch (const JsonDecodeError&) {
            throw LuneLocalToolError(LuneLocalToolError::Case::invalid);
        }
    }

    QString m_url;
    std::optional<QByteArray> m_expected;
    bool m_loaded = false;
};

} // namespace ferrolune
