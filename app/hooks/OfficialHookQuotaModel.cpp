#include "app/hooks/OfficialHookQuotaModel.h"

#include "app/workbench/WorkbenchStoreFollower.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"
#include "core/sessions/common/SessionText.h"

#include <cmath>

namespace ferrolune {

using namespace Qt::StringLiterals;

OfficialHookQuotaModel::OfficialHookQuotaModel(QObject* parent) : QObject(parent)
{
    connect(&LuneLocalization::shared(), &LuneLocalization::languageDidChange, this,
            &OfficialHookQuotaModel::changed);
}

void OfficialHookQuotaModel::setStore(WorkbenchStore* store)
{
    if (!followStore(this, m_store, store, (parts<&pageState<HookIntents>, &WorkbenchState::settings>),
                     &OfficialHookQuotaModel::changed))
        return;
    Q_EMIT storeChanged();
    Q_EMIT changed();
}

bool OfficialHookQuotaModel::visible() const
{
    return state() && state()->page<HookIntents>().quotaEnabled.contains(AgentHookProvider::claude);
}

bool OfficialHookQuotaModel::hasSamples() const
{
    return state() && !state()->page<HookIntents>().quotaSamples.isEmpty();
}

bool OfficialHookQuotaModel::offersChoice() const
{
    return state() && state()->page<HookIntents>().quotaSamples.size() >= 2;
}

QString OfficialHookQuotaModel::sampleLabel(const AgentHookQuotaObservation& sample) const
{
    QString source = LuneL(u"未标识会话"_s);
    if (sample.sourceSessionID)
        source = SessionText::prefixCharacters(QString::fromStdString(*sample.sourceSessionID), 12);
    return source + u" · "_s + (state() ? state()->settings.dateTimeText(sample.receivedAt) : QString());
}

QStringList OfficialHookQuotaModel::options() const
{
    QStringList labels{LuneL(u"请选择来源"_s)};
    if (state()) {
        for (const AgentHookQuotaObservation& sample : state()->page<HookIntents>().quotaSamples)
            labels.append(sampleLabel(sample));
    }
    return labels;
}

int OfficialHookQuotaModel::currentIndex() const
{
    if (!state() || !state()->page<HookIntents>().selectedQuotaID)
        return 0;
    const auto& samples = state()->page<HookIntents>().quotaSamples;
    for (qsizetype index = 0; index < samples.size(); ++index) {
        if (QString::fromStdString(samples[index].id) == *state()->page<HookIntents>().selectedQuotaID)
            return static_cast<int>(index) + 1;
    }
    return 0;
}

std::optional<AgentHookQuotaObservation> OfficialHookQuotaModel::shownSample() const
{
    if (!state())
        return std::nullopt;
    const auto& samples = state()->page<HookIntents>().quotaSamples;
    const int index = currentIndex();
    if (index > 0)
        return samples[index - 1];
    if (samples.size() == 1)
        return samples.front();
    return std::nullopt;
}

QString OfficialHookQuotaModel::readTime() const
{
    const auto sample = shownSample();
    return sample ? LuneL(u"上次读取："_s) + state()->settings.dateTimeText(sample->receivedAt) : QString();
}

QString OfficialHookQuotaModel::percentText(double value)
{
    const double rounded = std::round(value * 10) / 10;
    const int digits = rounded == std::floor(rounded) ? 0 : 1;
    return LuneLocalization::shared().locale().toString(rounded, 'f', digits) + u'%';
}

QStringList OfficialHookQuotaModel::overLimitLines() const
{
    QStringList lines;
    if (const auto sample = shownSample()) {
        for (const AgentHookRateWindow& window : sample->windows) {
            // Not a number compares false and gives no line.
            if (window.usedPercentage > 100)
                lines.append(LuneL(u"网关支出上限已用："_s) + percentText(window.usedPercentage));
        }
    }
    return lines;
}

void OfficialHookQuotaModel::choose(int index)
{
    if (!m_store)
        return;
    const auto& samples = m_store->state().page<HookIntents>().quotaSamples;
    if (index <= 0 || index > samples.size())
        m_store->hooks().selectQuota(std::nullopt);
    else
        m_store->hooks().selectQuota(QString::fromStdString(samples[index - 1].id));
}

} // namespace ferrolune
