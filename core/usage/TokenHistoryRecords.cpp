/*
 * Computes SHA-256 digests and converts them between raw bytes and hex text. A text goes through
 * digest(), which hands the raw bytes to a callback: tokenHistoryDigest spells them as hex, while
 * TokenResponse::of copies them into place without building a string. The TokenResponse
 * constructor parses hex back into bytes and text() writes them out again, so the two round-trip.
 */
#include "core/usage/TokenHistoryRecords.h"

#include <QCryptographicHash>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <openssl/evp.h>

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

// Uppercase digits give -1 too, which is how isDigest refuses them.
int hexValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    return -1;
}

struct ContextFree
{
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Every usage record is digested while reading: no temporary arrays on the way, and one context
// per thread, reset for each text, rather than a new one each time. OpenSSL's digest uses the
// processor's SHA extensions, many times faster than Qt's for these short texts; Qt's stands in
// should OpenSSL fail.
template <typename Into> void digest(std::string_view bytes, Into into)
{
    // Fetched once and shared by all threads; each thread has its own context, so concurrent calls
    // don't disturb each other.
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    thread_local const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    std::array<unsigned char, EVP_MAX_MD_SIZE> result{};
    unsigned int length = 0;
    if (sha256 && context && EVP_DigestInit_ex2(context.get(), sha256, nullptr) == 1 &&
        EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) == 1 &&
        EVP_DigestFinal_ex(context.get(), result.data(), &length) == 1) {
        // The bytes lie in a local array, so the callback must copy what it keeps.
        into(result.data(), std::size_t{length});
        return;
    }
    thread_local QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.reset();
    hash.addData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // A view into `hash`, good only until the next reset, hence used at once.
    const QByteArrayView digested = hash.resultView();
    into(reinterpret_cast<const unsigned char*>(digested.data()), static_cast<std::size_t>(digested.size()));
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
    // Past this check hexValue can't return -1 and the text has exactly two digits per byte: "a7"
    // becomes 10 * 16 + 7 = 167.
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
    // Stays true only while each digit is 0; that text is refused because all zero bytes mean no
    // response.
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
