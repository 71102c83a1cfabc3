#pragma once

#include "core/model/AgentProvider.h"

#include <QHash>
#include <QImage>
#include <QString>

namespace ferrolune {

// The agents' icons, one PNG per provider id in a folder, with an optional "-dark" variant.
// Every name is read at most once: hits and misses alike are kept for the process.
class ProviderIconAsset final
{
public:
    explicit ProviderIconAsset(QString directory);

    // Over the icons bundled with the application. Main thread only.
    static ProviderIconAsset& shared();

    // The image of `<name>.png`; null when missing or not a readable image.
    QImage load(const QString& name);
    // A known provider's icon for a dark or light ground; null for unknown providers.
    QImage icon(const AgentProvider& provider, bool dark);

private:
    QString m_directory;
    QHash<QString, QImage> m_cache;
};

} // namespace ferrolune
