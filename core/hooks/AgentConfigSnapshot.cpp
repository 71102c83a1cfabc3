#include "core/hooks/AgentConfigSnapshot.h"

#include <QCryptographicHash>
#include <cstdint>

namespace ferrolune {

std::string AgentConfigSnapshot::fingerprint() const
{
    return sha256Hex(bytes);
}

std::string AgentConfigSnapshot::identityOf(const struct stat& info)
{
    return std::to_string(static_cast<std::int32_t>(info.st_dev)) + ":" +
           std::to_string(static_cast<std::uint64_t>(info.st_ino));
}

std::string sha256Hex(std::string_view bytes)
{
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return QCryptographicHash::hash(view, QCryptographicHash::Sha256).toHex().toStdString();
}

} // namespace ferrolune
