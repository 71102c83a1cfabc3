#include "core/sessions/common/PromptTitle.h"

#include "core/sessions/common/LocalDirectoryFiles.h"
#include "core/sessions/common/SessionText.h"

namespace ferrolune {

namespace {

constexpr int promptTitleLength = 80;

} // namespace

std::optional<QString> PromptTitle::of(const QString& prompt)
{
    for (const QStringView line : QStringView(prompt).split(u'\n')) {
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (trimmed.startsWith(u'<'))
            return std::nullopt;
        return LocalDirectoryFiles::label(
            SessionText::prefixCharacters(trimmed.toString(), promptTitleLength));
    }
    return std::nullopt;
}

} // namespace ferrolune
