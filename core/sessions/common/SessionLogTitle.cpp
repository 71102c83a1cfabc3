/*
 * Gathers title candidates from a log's lines and picks one per session. take() must see the lines
 * in log order, since it keeps the first usable summary and prompt but the last usable custom
 * title. Lookups then prefer the custom title, the earlier of the session's own and the unnamed
 * summary, the prompt, and last a title from project and session. Storing and looking up both go
 * through keyOf, so case does not matter.
 */
#include "core/sessions/common/SessionLogTitle.h"

#include "core/sessions/common/LocalDirectoryFiles.h"
#include "core/sessions/common/PromptTitle.h"

namespace ferrolune {

namespace {

// Session keys compare without case, as a log's file name and its lines may differ in it.
QString keyOf(const QString& session)
{
    return session.toLower();
}

} // namespace

void SessionLogTitle::take(const Line& line)
{
    // Counted before any line is skipped, so the numbers of two summaries can be compared.
    ++m_lines;
    if (line.sideChain)
        return;
    if (!line.session) {
        if (line.type == "summary" && !m_unnamed.summary) {
            m_unnamed.summary = LocalDirectoryFiles::label(line.summary);
            m_unnamed.summaryLine = m_lines;
        }
        return;
    }
    Named& named = m_sessions[keyOf(*line.session)];
    if (line.type == "custom-title" && line.topLevelSession) {
        // An unusable title leaves the earlier one standing.
        if (const auto title = LocalDirectoryFiles::label(line.customTitle))
            named.customTitle = title;
    } else if (line.type == "summary" && !named.summary) {
        // While label() yields nothing the field stays unset, and the next summary is tried.
        named.summary = LocalDirectoryFiles::label(line.summary);
        named.summaryLine = m_lines;
    } else if (line.type == "user" && !line.meta && !line.team && !named.prompt) {
        // Of a prompt in parts, the first part that reads as one: an editor's context or a
        // pasted image may come before the words.
        for (const QString& part : line.prompt) {
            if ((named.prompt = PromptTitle::of(part)))
                break;
        }
    }
}

bool SessionLogTitle::wantsPrompt(const QString& session) const
{
    return !prompt(session);
}

void SessionLogTitle::retitle(const QString& session, const std::optional<QString>& title)
{
    // Without a usable title nothing changes, and no entry is made.
    if (const auto cleaned = LocalDirectoryFiles::label(title))
        m_sessions[keyOf(session)].customTitle = cleaned;
}

const SessionLogTitle::Named* SessionLogTitle::find(const QString& session) const
{
    // The pointer holds only until take() or retitle() changes m_sessions.
    const auto found = m_sessions.constFind(keyOf(session));
    return found == m_sessions.cend() ? nullptr : &*found;
}

std::optional<QString> SessionLogTitle::named(const QString& session) const
{
    const Named* own = find(session);
    if (own && own->customTitle)
        return own->customTitle;
    // The earlier line wins: own at 7 and unnamed at 3 gives the unnamed one.
    if (own && own->summary && (!m_unnamed.summary || own->summaryLine < m_unnamed.summaryLine))
        return own->summary;
    return m_unnamed.summary;
}

std::optional<QString> SessionLogTitle::prompt(const QString& session) const
{
    const Named* own = find(session);
    return own ? own->prompt : std::nullopt;
}

std::optional<QString> SessionLogTitle::of(const QString& session) const
{
    if (auto title = named(session))
        return title;
    return prompt(session);
}

QString SessionLogTitle::of(const QString& session, const QString& projectName) const
{
    return named(session).value_or(unnamed(session, projectName));
}

QString SessionLogTitle::unnamed(const QString& session, const QString& projectName) const
{
    return prompt(session).value_or(PromptTitle::ofUntitledLog(projectName, session));
}

} // namespace ferrolune
