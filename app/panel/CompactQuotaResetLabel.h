#pragma once

#include "app/panel/RenewalTimer.h"
#include "app/store/LuneAppSettingsInterface.h"
#include "hooksupport/Instant.h"

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>
#include <functional>

namespace ferrolune {

// The reset time of one quota window: a date and time, or a coarse countdown that renews
// itself only at the instants its text changes.
class CompactQuotaResetLabel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double date READ date WRITE setDate NOTIFY dateChanged)
    Q_PROPERTY(bool countdown READ countdown WRITE setCountdown NOTIFY countdownChanged)
    Q_PROPERTY(
        ferrolune::LuneAppSettingsInterface* settings READ settings WRITE setSettings NOTIFY textChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    using Clock = std::function<Instant()>;

    explicit CompactQuotaResetLabel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(CompactQuotaResetLabel)

    // The text of a reset at `date` seen at `observedAt`, with the settings' clock form.
    static QString text(Instant date, bool countdown, Instant observedAt, const QString& clock);

    double date() const { return m_date; }
    void setDate(double date);
    bool countdown() const { return m_countdown; }
    void setCountdown(bool countdown);
    LuneAppSettingsInterface* settings() const { return m_settings; }
    void setSettings(LuneAppSettingsInterface* settings);
    QString text() const;

    void setClock(Clock clock);
    Instant observedAt() const { return m_observedAt; }
    bool isWaiting() const { return m_renewal.isActive(); }

Q_SIGNALS:
    void dateChanged();
    void countdownChanged();
    void textChanged();

private:
    void renew();

    double m_date = 0;
    bool m_countdown = false;
    QPointer<LuneAppSettingsInterface> m_settings;
    QMetaObject::Connection m_settingsConnection;
    Clock m_clock;
    Instant m_observedAt = 0;
    RenewalTimer m_renewal;
};

} // namespace ferrolune
