#pragma once

#include "app/panel/PanelStoreState.h"
#include "app/panel/PanelTone.h"
#include "app/store/LuneUIConfiguration.h"

#include <QLocale>
#include <QString>

namespace ferrolune {

// What the overview and the detail of one live task show at the panel's observation instant.
struct TaskPresentation
{
    QString id;
    QString title;
    QString provider;
    QString providerName;
    QString phaseLabel;
    PanelTone phaseTone;
    bool indicatorActive = false;

    bool showsModel = false;
    QString modelText;
    // Empty for an unknown model.
    QString modelToolTip;

    // The process metrics, for Codex tasks with a fresh sample.
    bool showsMetrics = false;
    QString scopeText;
    QString scopeToolTip;
    // Empty when the CPU share is unknown.
    QString cpuText;
    QString memoryText;

    // The action row, while the task's session is listed.
    bool hasActions = false;
    QString sourceLabel;
    bool sourceEnabled = false;
    QString sourceToolTip;
    QString errorText;

    static TaskPresentation make(const LiveTaskDetail& task, const PanelStoreState& store,
                                 const LuneUIConfiguration& ui, const QLocale& locale = QLocale::system());

    static PanelTone phaseToneOf(SessionPhase phase);
    // "12.3%"; empty unless the value is finite and not negative.
    static QString formatCpu(std::optional<double> percent, const QLocale& locale);
    // In multiples of 1024; values past the signed 64-bit range are shown at its end.
    static QString formatMemory(std::uint64_t bytes, const QLocale& locale);

    friend bool operator==(const TaskPresentation&, const TaskPresentation&) = default;
};

} // namespace ferrolune
