/*
 * Shows a provider's icon, fetched from the shared asset when the provider or the dark flag
 * changes and kept until the next change. Painting only scales the kept image, so resizing needs
 * no new fetch.
 */
#include "app/design/ProviderIconImage.h"

#include "app/design/ProviderIconAsset.h"

#include <QPainter>

namespace ferrolune {

ProviderIconImage::ProviderIconImage(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

ProviderIconImage::~ProviderIconImage() = default;

void ProviderIconImage::setProvider(const QString& provider)
{
    if (m_provider == provider)
        return;
    m_provider = provider;
    reload();
}

void ProviderIconImage::setDark(bool dark)
{
    if (m_dark == dark)
        return;
    m_dark = dark;
    reload();
}

void ProviderIconImage::reload()
{
    // The image is replaced before the signal because handlers may read `available`, which depends
    // on it.
    m_image = ProviderIconAsset::shared().icon(AgentProvider(m_provider), m_dark);
    Q_EMIT sourceChanged();
    update();
}

void ProviderIconImage::paint(QPainter* painter)
{
    if (m_image.isNull())
        return;
    // A 64 by 32 image in a 20 by 20 item becomes 20 by 10 and is drawn at y 5.
    const auto size = m_image.size().scaled(QSize(static_cast<int>(width()), static_cast<int>(height())),
                                            Qt::KeepAspectRatio);
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                        size.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, m_image);
}

} // namespace ferrolune
