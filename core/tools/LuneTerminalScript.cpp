#include "core/tools/LuneTerminalScript.h"

#include "core/localization/LuneL.h"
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

// `text` inside double quotes, where the shell still expands `variable` and nothing else.
QString doubleQuoted(const QString& text, const QString& variable)
{
    QStringList parts = text.split(variable);
    for (QString& part : parts) {
        for (const auto& special : {u"\\"_s, u"\""_s, u"$"_s, u"`"_s})
            part.replace(special, u'\\' + special);
    }
    return u'"' + parts.join(variable) + u'"';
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
    // The window's messages are in the interface language of the moment the script is written.
    text += u"cd -- "_s + LuneLocalToolValidation::shellQuote(pane.directory) + u" || { "_s + print +
            LuneLocalToolValidation::shellQuote(LuneL(u"工作目录不可用"_s)) + u"; exit 1; }\n"_s;
    if (!pane.command.trimmed().isEmpty()) {
        const QString status = u"$lune_command_status"_s;
        text += shell + u" -lc "_s + LuneLocalToolValidation::shellQuote(pane.command) + u'\n';
        text += u"lune_command_status=$?\n"_s;
        text += print + doubleQuoted(LuneL(u"命令已结束 · 退出码 {0}"_s, status), status) + u'\n';
    }
    text += u"exec "_s + shell + u" -l\n"_s;
    return text;
}

} // namespace ferrolune
