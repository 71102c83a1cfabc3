#pragma once

#include "app/workbench/ContinuityIntents.h"
#include "app/workbench/WorkbenchState.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace ferrolune {

// What the continuity page lists and shows, derived from one state: pure, so tests read it as
// tables.
namespace ContinuityPage {

inline const QString idleFilter = QStringLiteral("闲置项目");
// The five options in the order the filter control shows them.
const QStringList& filterOptions();
// The option's label in the interface language.
QString filterLabel(const QString& option);
// The records the list shows: the visible records kept by the filter; an unknown filter keeps all.
QList<ContinuityRecord> listedRecords(const WorkbenchState& state);
// The selected listed record, else the first listed one. Never writes the selection.
std::optional<ContinuityRecord> currentRecord(const WorkbenchState& state);
// The idle projects, listed under the idle filter only.
QList<IdleProject> listedIdleProjects(const WorkbenchState& state);
std::optional<IdleProject> currentIdleProject(const WorkbenchState& state);
QString headerCount(const WorkbenchState& state);
// The detail of the empty idle state, naming the threshold.
QString idleEmptyDetail(bool demo, int thresholdDays);
// The storage error view's text: the error's message, then what it means for the page.
QString reminderErrorText(ReminderInboxErrorCase error);
// The filter that lists a record in `state`.
QString filterOf(ContinuityRecord::State state);

} // namespace ContinuityPage

} // namespace ferrolune
