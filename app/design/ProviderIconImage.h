#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// A provider's bundled icon, scaled to fit and centred; `available` is false when there is
// none (unknown provider or no usable file), so the view shows its fallback.
// Not final: QML derives from types it creates.
class ProviderIconImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString provider READ provider WRITE setProvider NOTIFY sourceChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY sourceChanged)
    Q_PROPERTY(bool available READ available NOTIFY sourceChanged)

public:
    explicit ProviderIconImage(QQuickItem* parent = nullptr);
    ~ProviderIconImage() override;
    Q_DISABLE_COPY_MOVE(ProviderIconImage)

    QString provider() const { return m_provider; }
    void setProvider(const QString& provider);
    bool dark() const { return m_dark; }
    void setDark(bool dark);
    bool available() const { return !m_image.isNull(); }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void sourceChanged();

private:
    void reload();

    QString m_provider;
    bool m_dark = false;
    QImage m_image;
};

} // namespace ferrolune
