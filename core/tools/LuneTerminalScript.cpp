#include "core/tools/LuneTerminalScript.h"

#include "core/storage/LuneLocalToolError.h"
#include "core/tools/LuneLocalToolValidation.h"
#include "platform/LoginShell.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

// A user's text as it may stand in a terminal's title: no control character could end the
// title sequence early or start another one.
QString titleText(const QString& text)
{
    QString title;
    title.reserve(text.size());
    for (const QChar character : text) {
        if (character.category() != QChar::Other_Control)
            title.append(character);
    }
    return title;
}

} // namespace

QString LuneTerminalScript::title(const QString& workspace, const LuneSavedPane& pane)
{
    // An ASCII separator: under a locale that is not UTF-8, xterm takes the bytes of a dash in
    // the 0x80-0x9f range for controls that abort the title sequence.
    return titleText(workspace) + u" - "_s + titleText(pane.directory);
}

QString LuneTerminalScript::make(const LuneSavedPane& pane, const QString& shell, const QString& workspace)
{
    LuneSavedView check;
    check.id = QUuid::createUuid();
    check.name = u"pane"_s;
    check.panes = {pane};
    if (!LuneLocalToolValidation::valid(check))
        throw LuneLocalToolError(LuneLocalToolError::Case::invalid);
    const bool zsh = LoginShell::flavour(shell) == LoginShell::Flavour::zsh;
    // zsh's `print -r --` and bash's printf both print their word as it stands.
    const QString print = zsh ? u"print -r -- "_s : u"printf '%s\\n' "_s;
    QString text = u"#!"_s + shell + u'\n';
    text += u"# Ferrolune Saved View \u2014 opened only by the user's explicit action.\n"_s;
    // The window's title names the workspace and the directory, so its windows tell apart.
    text +=
        u"printf '\\033]0;%s\\007' "_s + LuneLocalToolValidation::shellQuote(title(workspace, pane)) + u'\n';
    text += u"cd -- "_s + LuneLocalToolValidation::shellQuote(pane.directory) + u" || { "_s + print +
            u"'工作目录不可用'; exit 1; }\n"_s;
    if (!pane.command.trimmed().isEmpty()) {
        text += shell + u" -lc "_s + LuneLocalToolValidation::shellQuote(pane.command) + u'\n';
        text += u"lune_command_status=$?\n"_s;
        text += print + u"\"命令已结束 \u00b7 退出码 $lune_command_status\"\n"_s;
    }
    text += u"exec "_s + shell + u" -l\n"_s;
    return text;
}

} // namespace ferrolune
