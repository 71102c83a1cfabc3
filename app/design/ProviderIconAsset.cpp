#include "app/design/ProviderIconAsset.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

ProviderIconAsset::ProviderIconAsset(QString directory) : m_directory(std::move(directory)) {}

ProviderIconAsset& ProviderIconAsset::shared()
{
    static ProviderIconAsset asset(u":/qt/qml/Ferrolune/Design/images/ProviderIcons"_s);
    return asset;
}

QImage ProviderIconAsset::load(const QString& name)
{
    if (const auto cached = m_cache.constFind(name); cached != m_cache.constEnd())
        return *cached;
    // A null image stands for a miss, so a file added later stays unseen under this name.
    const QImage image(m_directory + u'/' + name + u".png"_s);
    m_cache.insert(name, image);
    return image;
}

QImage ProviderIconAsset::icon(const AgentProvider& provider, bool dark)
{
    if (!AgentProvider::allCases().contains(provider))
        return {};
    if (dark) {
        if (auto image = load(provider.rawValue() + u"-dark"_s); !image.isNull())
            return image;
    }
    return load(provider.rawValue());
}

} // namespace ferrolune
