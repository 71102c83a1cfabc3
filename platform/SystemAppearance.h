#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariant>

class QDBusVariant;

namespace ferrolune {

// The desktop's appearance settings as the settings portal publishes them: the preferred
// colour scheme, GNOME's animation and high-contrast switches, followed as they change.
// Without a portal everything keeps its default (light, animated, normal contrast).
// Whether a compositor draws translucency is told from outside (it needs the display).
class SystemAppearance final : public QObject
{
    Q_OBJECT

public:
    explicit SystemAppearance(QDBusConnection bus, QObject* parent = nullptr);
    ~SystemAppearance() override;
    Q_DISABLE_COPY_MOVE(SystemAppearance)

    // Over the session bus, created on first use (main thread).
    static SystemAppearance& shared();

    bool prefersDark() const { return m_prefersDark; }
    bool highContrast() const { return m_highContrast; }
    bool animationsEnabled() const { return m_animationsEnabled; }
    bool reduceTransparency() const { return m_reduceTransparency; }
    void setReduceTransparency(bool reduce);

    // Asks the portal for every setting again; answers arrive asynchronously.
    void refresh();

Q_SIGNALS:
    // Any of the values changed.
    void changed();

private Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void read(const QString& group, const QString& key);
    void apply(const QString& group, const QString& key, const QVariant& value);
    void setValue(bool& field, bool value);

    QDBusConnection m_bus;
    bool m_prefersDark = false;
    bool m_highContrast = false;
    bool m_animationsEnabled = true;
    bool m_reduceTransparency = false;
};

} // namespace ferrolune
