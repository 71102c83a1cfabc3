/*
 * Turns hook observations into session rows and joins them with sessions already listed. A row's
 * id is a fixed prefix plus the observation's id, and agentHookRowSourceKey takes that id apart
 * again, so the two must change together. Landing a row and looking up its id both rest on
 * AgentSession source keys.
 */
#include "core/hooks/AgentHookSessionRow.h"

#include "core/hooks/AgentHookProviderMapping.h"
#include "core/localization/LuneL.h"

#include <QHash>
#include <algorithm>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

const QString officialHookRowPrefix = u"official-hook:"_s;

} // namespace

QString agentHookRowID(const AgentHookSessionObservation& observation)
{
    return officialHookRowPrefix + QString::fromStdString(observation.id);
}

AgentSession agentHookSessionRow(const AgentHookSessionObservation& observation)
{
    const AgentProvider provider = agentProvider(observation.provider);
    // Twelve characters, not bytes: a source id is not promised to be ASCII.
    const QString source = QString::fromStdString(observation.sourceSessionID);
    // Counts a surrogate pair as one character: twelve emoji outside the BMP give a cut of 24, a
    // two-letter id gives 2.
    qsizetype cut = 0;
    for (int count = 0; cut < source.size() && count < 12; ++count)
        cut += source.at(cut).isHighSurrogate() && cut + 1 < source.size() ? 2 : 1;

    AgentSession row;
    row.id = agentHookRowID(observation);
    row.title = provider.name() + u" · "_s + source.first(cut);
    row.projectName = LuneL(u"官方事件观测"_s);
    row.provider = provider;
    row.phase = observation.uncertainty ? SessionPhase::unknown : observation.phase;
    row.updatedAt = observation.receivedAt;
    row.evidence = EvidenceKind::agentReported;
    row.sourceSessionID = source;
    return row;
}

QList<AgentSession> landAgentHookSessionRows(QList<AgentSession>& sessions,
                                             const QList<AgentSession>& hookRows)
{
    // Only the first session with a given key is indexed. The indices stay valid because the loop
    // below alters sessions but neither adds nor removes any.
    QHash<QString, qsizetype> known;
    for (qsizetype index = 0; index < sessions.size(); ++index) {
        const auto key = std::as_const(sessions)[index].sourceKey();
        if (key && !known.contains(*key))
            known.insert(*key, index);
    }
    QList<AgentSession> unlanded;
    for (const AgentSession& row : hookRows) {
        const auto key = row.sourceKey();
        const auto found = key ? known.constFind(*key) : known.cend();
        if (found == known.cend()) {
            unlanded.append(row);
            continue;
        }
        AgentSession& session = sessions[*found];
        session.phase = row.phase;
        // Two hook rows may land on one session: the last one's phase stands, while the update
        // time never goes back.
        session.updatedAt = std::max(session.updatedAt, row.updatedAt);
    }
    return unlanded;
}

std::optional<QString> agentHookRowSourceKey(const QString& rowID)
{
    if (!rowID.startsWith(officialHookRowPrefix))
        return std::nullopt;
    const QStringView key = QStringView(rowID).sliced(officialHookRowPrefix.size());
    // Splits at the first colon, so "claude:a:b" gives the agent name "claude" and the session id
    // "a:b".
    const qsizetype colon = key.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    const QByteArray name = key.first(colon).toUtf8();
    const auto& names = EnumNames<AgentHookProvider>::names;
    const auto found = std::find(names.begin(), names.end(),
                                 std::string_view(name.constData(), static_cast<std::size_t>(name.size())));
    if (found == names.end())
        return std::nullopt;
    // The position in names becomes the enum value, so names must list the enumerators in value
    // order from zero.
    const auto provider = static_cast<AgentHookProvider>(found - names.begin());
    return AgentSession::sourceKey(agentProvider(provider), key.sliced(colon + 1).toString());
}

} // namespace ferrolune
