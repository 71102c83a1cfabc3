#include "core/usage/TokenHistoryRecords.h"

#include <QCryptographicHash>

namespace ferrolune {

std::string tokenHistoryDigest(std::string_view bytes)
{
    // Every usage record is digested while reading: no temporary arrays on the way.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    const QByteArrayView digest = hash.resultView();
    static constexpr char hex[] = "0123456789abcdef";
    std::string text(static_cast<std::size_t>(digest.size()) * 2, '0');
    for (qsizetype index = 0; index < digest.size(); ++index) {
        const auto byte = static_cast<unsigned char>(digest[index]);
        text[static_cast<std::size_t>(index) * 2] = hex[byte >> 4];
        text[static_cast<std::size_t>(index) * 2 + 1] = hex[byte & 15];
    }
    return text;
}

std::string TokenCounts::signature() const
{
    return std::to_string(input) + ':' + std::to_string(output) + ':' + std::to_string(cached);
}

} // namespace ferrolune
