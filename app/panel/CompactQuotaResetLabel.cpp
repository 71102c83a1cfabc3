/*
 * Produces the reset text from a date, the countdown flag, the clock setting and the last observed
 * instant. The text is not cached but built on each read, so a change of settings or language only
 * needs textChanged. A new date, mode or clock goes through renew, which observes the time again
 * and rearms the timer for a countdown.
 */
#include "app/panel/CompactQuotaResetLabel.h"

#include "app/design/LuneDateTexts.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"
#include "core/panel/CompactPanelRefreshDeadline.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

CompactQuotaResetLabel::CompactQuotaResetLabel(QObject* parent) : QObject(parent), m_clock(currentInstant)
{
    m_observedAt = m_clock();
    connect(&m_renewal, &QTimer::timeout, this, &CompactQuotaResetLabel::renew);
    // The text is built in the interface language, so a switch rebuilds it.
    connect(&LuneLocalization::shared(), &LuneLocalization::languageDidChange, this,
            &CompactQuotaResetLabel::textChanged);
}

QString CompactQuotaResetLabel::text(Instant date, bool countdown, Instant observedAt, const QString& clock)
{
    // A reset that is due or past has nothing left to count, so it is shown as a date even in
    // countdown mode.
    if (countdown && date > observedAt)
        return LuneDateTexts::quotaResetCountdown(date, observedAt);
    return LuneL(u"重置 "_s) +
           LuneDateTexts::dateTime(date, clock, LuneLocalization::shared().resolvedLanguage());
}

void CompactQuotaResetLabel::setDate(double date)
{
    if (m_date == date)
        return;
    m_date = date;
    Q_EMIT dateChanged();
    renew();
}

void CompactQuotaResetLabel::setCountdown(bool countdown)
{
    if (m_countdown == countdown)
        return;
    m_countdown = countdown;
    Q_EMIT countdownChanged();
    renew();
}

void CompactQuotaResetLabel::setSettings(LuneAppSettingsInterface* settings)
{
    if (m_settings == settings)
        return;
    disconnect(m_settingsConnection);
    m_settings = settings;
    if (settings)
        m_settingsConnection =
            connect(settings, &LuneAppSettingsInterface::changed, this, &CompactQuotaResetLabel::textChanged);
    // The settings affect only the form of the text, so the observed instant and the timer stay.
    Q_EMIT textChanged();
}

QString CompactQuotaResetLabel::text() const
{
    return text(m_date, m_countdown, m_observedAt, m_settings ? m_settings->value().clock : u"auto"_s);
}

void CompactQuotaResetLabel::setClock(Clock clock)
{
    m_clock = std::move(clock);
    renew();
}

void CompactQuotaResetLabel::renew()
{
    m_observedAt = m_clock();
    // Stopped first, so that leaving countdown mode doesn't leave an old wait running.
    m_renewal.stop();
    // The date form never changes by itself.
    if (m_countdown)
        m_renewal.startUntil(CompactPanelRefreshDeadline::quotaReset(m_date, m_observedAt), m_clock());
    Q_EMIT textChanged();
}

} // namespace ferrolune
