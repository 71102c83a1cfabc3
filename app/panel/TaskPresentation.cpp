#include "app/panel/TaskPresentation.h"

#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"

#include <QDateTime>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

QDateTime localTime(Instant instant)
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(unixFromInstant(instant) * 1000)));
}

// Hours, minutes and seconds in the locale's own order, without a time zone.
QString timeWithSeconds(Instant instant, const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(u't');
    return locale.toString(localTime(instant).time(), format.trimmed());
}

} // namespace

PanelTone TaskPresentation::phaseToneOf(SessionPhase phase)
{
    switch (phase) {
    case SessionPhase::running:
        return PanelTone::of(LuneColor::mint);
    case SessionPhase::waitingForUser:
    case SessionPhase::waitingForApproval:
        return PanelTone::of(LuneColor::amber);
    case SessionPhase::turnEnded:
        return PanelTone::of(LuneColor::secondary);
    case SessionPhase::failed:
        return PanelTone::rgb(1.0, 0.54, 0.53);
    case SessionPhase::unknown:
        break;
    }
    return PanelTone::of(LuneColor::muted);
}

QString TaskPresentation::formatCpu(std::optional<double> percent, const QLocale& locale)
{
    if (!percent || !std::isfinite(*percent) || *percent < 0)
        return {};
    const double rounded = std::round(*percent * 10) / 10;
    const int digits = rounded == std::floor(rounded) ? 0 : 1;
    return locale.toString(rounded, 'f', digits) + u'%';
}

QString TaskPresentation::formatMemory(std::uint64_t bytes, const QLocale& locale)
{
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<qint64>::max());
    return locale.formattedDataSize(static_cast<qint64>(std::min(bytes, largest)), 1,
                                    QLocale::DataSizeTraditionalFormat);
}

TaskPresentation TaskPresentation::make(const LiveTaskDetail& task, const PanelStoreState& store,
                                        const LuneUIConfiguration& ui, const QLocale& locale)
{
    TaskPresentation view;
    view.id = task.id;
    view.title = task.title;
    view.provider = task.provider.rawValue();
    view.providerName = task.provider.name();
    const SessionPhase phase = task.phase;
    view.phaseLabel = label(phase);
    view.phaseTone = phaseToneOf(phase);
    view.indicatorActive = phase == SessionPhase::running;

    view.showsModel = ui.showModels;
    if (ui.showModels && !task.model) {
        view.modelText = LuneL(u"模型未知"_s);
    } else if (ui.showModels) {
        const bool configured = task.modelSource == LiveTaskModelSource::directoryConfiguration;
        view.modelText = (configured ? LuneL(u"配置 · "_s) : LuneL(u"最近一轮 · "_s)) + *task.model;
        view.modelToolTip = LuneL(u"{0}：{1}"_s, task.modelLabel(), *task.model);
        if (task.modelReportedAt) {
            const QDateTime reported = localTime(*task.modelReportedAt);
            view.modelToolTip += u" · "_s + locale.toString(reported.date(), u"MMM d"_s) + u' ' +
                                 locale.toString(reported.time(), QLocale::ShortFormat);
        }
    }

    const std::optional<AgentResourceSnapshot>& resource = store.codexResources;
    if (ui.showResources && task.provider == AgentProvider::codex && resource) {
        view.showsMetrics = true;
        view.scopeText = AgentResourceSnapshot::scopeLabel();
        view.scopeToolTip = LuneL(u"{0} 个执行进程 · "_s, resource->processCount) +
                            timeWithSeconds(resource->observedAt, locale) + LuneL(u" 采样"_s);
        view.cpuText = formatCpu(resource->cpuPercent, locale);
        view.memoryText = formatMemory(resource->residentMemoryBytes, locale);
    }

    if (const auto action = store.sourceActions.constFind(task.id); action != store.sourceActions.cend()) {
        view.hasActions = true;
        view.sourceLabel = action->label;
        view.sourceEnabled = action->isAvailable && !store.sourceIsOpening;
        view.sourceToolTip = action->detail;
    }
    if (store.sourceOpenError)
        view.errorText = LuneLocalization::shared().display(*store.sourceOpenError);
    return view;
}

} // namespace ferrolune
