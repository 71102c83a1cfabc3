/*
 * Turns one session, its phase and its optional live task into the texts and times a list row
 * shows. Times at or before 1970 count as missing, and a live time is preferred to the session's
 * own. The equality at the end decides which rows the list model replaces and announces, so a new
 * field that affects the drawing belongs there too.
 */
#include "app/workbench/SessionRow.h"

#include "core/localization/LuneL.h"
#include "core/localization/LuneList.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

std::optional<Instant> lastActivityAt(const std::optional<LiveTaskDetail>& task)
{
    return task ? task->lastActivityAt : std::nullopt;
}

} // namespace

std::optional<QString> SessionRow::attentionReason() const
{
    if (!needsAttention(phase))
        return std::nullopt;
    // The session's own next step wins over the stock sentence for the phase. Trimming only tests
    // for blank text; the step is returned as it was written.
    if (session.nextStep && !session.nextStep->trimmed().isEmpty())
        return session.nextStep;
    switch (phase) {
    case SessionPhase::waitingForUser:
        return LuneL(u"等你补充信息"_s);
    case SessionPhase::waitingForApproval:
        return LuneL(u"下一步需要你确认"_s);
    case SessionPhase::failed:
        return LuneL(u"回到来源查看问题"_s);
    default:
        return std::nullopt;
    }
}

std::optional<Instant> SessionRow::shownActivityAt() const
{
    const auto at = lastActivityAt(liveTask);
    // The sum is the time in seconds since 1970, so a sum of 0 or less yields no time.
    if (!at || !(*at + unixEpochToReferenceSeconds > 0))
        return std::nullopt;
    return at;
}

std::optional<Instant> SessionRow::lastActiveAt() const
{
    // The live time wins even when updatedAt is later; the two are not compared.
    if (const auto live = shownActivityAt())
        return live;
    if (!(session.updatedAt + unixEpochToReferenceSeconds > 0))
        return std::nullopt;
    return session.updatedAt;
}

QString SessionRow::markerOf(const AgentSession& session)
{
    // An example that is also imported is marked as an example only.
    if (session.isDemo)
        return LuneL(u"示例"_s);
    return session.evidence == EvidenceKind::imported ? LuneL(u"已导入"_s) : QString();
}

QString SessionRow::projectText() const
{
    const QString project = session.projectName.trimmed();
    // A title made from the project ("shop-api · 7e91c0d4") names it already.
    if (project.isEmpty() || session.title.trimmed().startsWith(project))
        return {};
    return project;
}

QStringList SessionRow::spokenParts(const AgentSession& session)
{
    QStringList parts{session.title};
    if (const QString marker = markerOf(session); !marker.isEmpty())
        parts.append(marker);
    parts.append(session.provider.name());
    return parts;
}

QString SessionRow::accessibilityLabel() const
{
    return LuneList::join(spokenParts(session) << label(phase));
}

bool operator==(const SessionRow& left, const SessionRow& right)
{
    // A collapsed row may equal one with a different live task, in which case the list keeps the
    // older task until something compared here changes. Expanding the row changes the flag and
    // brings in the current one.
    return left.store == right.store && left.session == right.session && left.phase == right.phase &&
           left.selected == right.selected && left.expanded == right.expanded &&
           left.activityTimeText == right.activityTimeText &&
           lastActivityAt(left.liveTask) == lastActivityAt(right.liveTask) &&
           (!left.expanded || left.liveTask == right.liveTask);
}

} // namespace ferrolune
