#include "core/usage/TokenHistoryRecords.h"

#include <QCryptographicHash>

namespace ferrolune {

std::string tokenHistoryDigest(std::string_view bytes)
{
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())), QCryptographicHash::Sha256);
    return digest.toHex().toStdString();
}

std::string TokenCounts::signature() const
{
    return std::to_string(input) + ':' + std::to_string(output) + ':' + std::to_string(cached);
}

} // namespace ferrolune
