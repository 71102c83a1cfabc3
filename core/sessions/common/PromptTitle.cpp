#include "core/sessions/common/PromptTitle.h"

#include "core/sessions/common/LocalDirectoryFiles.h"
#include "core/sessions/common/SessionText.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

constexpr int promptTitleLength = 80;

// The prompt's first non-blank line, trimmed; empty when it has none.
QStringView firstLine(const QString& prompt)
{
    for (const QStringView line : QStringView(prompt).split(u'\n')) {
        if (const QStringView trimmed = line.trimmed(); !trimmed.isEmpty())
            return trimmed;
    }
    return {};
}

} // namespace

std::optional<QString> PromptTitle::of(const QString& prompt)
{
    const QStringView line = firstLine(prompt);
    // Claude Code writes the notice of an interruption into the user's turn.
    if (line.isEmpty() || line.startsWith(u'<') || line.startsWith(u"[Request interrupted by user"))
        return std::nullopt;
    return LocalDirectoryFiles::label(SessionText::prefixCharacters(line.toString(), promptTitleLength));
}

QString PromptTitle::ofUntitledLog(const QString& projectName, const QString& sessionID)
{
    return SessionText::fallbackTitle(projectName, sessionID.left(8));
}

bool PromptTitle::isMarkup(const QString& prompt)
{
    const QStringView line = firstLine(prompt);
    if (!line.startsWith(u'<'))
        return false;
    const qsizetype close = line.indexOf(u'>');
    if (close < 2)
        return false;
    // The agents' records use tags of lower-case words joined by hyphens (<command-name>) or
    // underscores (<environment_context>), without attributes,
    const QStringView name = line.mid(1, close - 1);
    const auto joins = [](QChar c) { return c == u'-' || c == u'_'; };
    bool joined = false;
    for (qsizetype at = 0; at < name.size(); ++at) {
        const QChar c = name[at];
        if (joins(c) && at > 0 && at + 1 < name.size() && !joins(name[at - 1]))
            joined = true;
        else if (c < u'a' || c > u'z')
            return false;
    }
    // and close what they open; a prompt about <file_name> opens no record.
    return joined && prompt.contains(u"</"_s + name.toString() + u'>');
}

} // namespace ferrolune
