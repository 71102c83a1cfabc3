#include "core/sessions/common/PromptTitle.h"

#include "core/sessions/common/LocalDirectoryFiles.h"
#include "core/sessions/common/SessionText.h"

namespace ferrolune {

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
    if (line.isEmpty() || line.startsWith(u'<'))
        return std::nullopt;
    return LocalDirectoryFiles::label(SessionText::prefixCharacters(line.toString(), promptTitleLength));
}

bool PromptTitle::isMarkup(const QString& prompt)
{
    return firstLine(prompt).startsWith(u'<');
}

} // namespace ferrolune
