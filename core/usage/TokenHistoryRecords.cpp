#include "core/usage/TokenHistoryRecords.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cstring>

namespace ferrolune {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

std::string hexText(const unsigned char* bytes, std::size_t size)
{
    std::string text(size * 2, '0');
    for (std::size_t index = 0; index < size; ++index) {
        text[index * 2] = hexDigits[bytes[index] >> 4];
        text[index * 2 + 1] = hexDigits[bytes[index] & 15];
    }
    return text;
}

int hexValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    return -1;
}

// Every usage record is digested while reading: no temporary arrays on the way, and one hash
// per thread, reset for each text, rather than a new one each time.
template <typename Into> void digest(std::string_view bytes, Into into)
{
    thread_local QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.reset();
    hash.addData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    const QByteArrayView result = hash.resultView();
    into(reinterpret_cast<const unsigned char*>(result.data()), static_cast<std::size_t>(result.size()));
}

} // namespace

std::string tokenHistoryDigest(std::string_view bytes)
{
    std::string text;
    digest(bytes, [&text](const unsigned char* data, std::size_t size) { text = hexText(data, size); });
    return text;
}

TokenResponse::TokenResponse(std::string_view digest)
{
    if (!isDigest(digest))
        return;
    for (std::size_t index = 0; index < m_bytes.size(); ++index)
        m_bytes[index] =
            static_cast<unsigned char>(hexValue(digest[index * 2]) * 16 + hexValue(digest[index * 2 + 1]));
}

TokenResponse TokenResponse::of(std::string_view identifier)
{
    TokenResponse response;
    digest(identifier, [&response](const unsigned char* data, std::size_t size) {
        std::memcpy(response.m_bytes.data(), data, std::min(size, response.m_bytes.size()));
    });
    return response;
}

bool TokenResponse::isDigest(std::string_view text)
{
    if (text.size() != 64)
        return false;
    bool zero = true;
    for (const char digit : text) {
        if (hexValue(digit) < 0)
            return false;
        zero = zero && digit == '0';
    }
    return !zero;
}

std::string TokenResponse::text() const
{
    return hexText(m_bytes.data(), m_bytes.size());
}

std::string TokenCounts::signature() const
{
    return std::to_string(input) + ':' + std::to_string(output) + ':' + std::to_string(cached);
}

} // namespace ferrolune
