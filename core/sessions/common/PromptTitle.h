#pragma once

#include <QString>
#include <optional>

namespace ferrolune {

// The title a prompt the user typed gives its session log, for every reader of such logs: the
// prompt's first non-blank line, trimmed and cut to 80 characters. Command output and reminders
// an agent writes into the user's turn (markup from their first character, an interruption's
// notice) are no prompt, nor is a line a title may not hold; the log's next prompt is asked then.
class PromptTitle
{
public:
    PromptTitle() = delete;

    static std::optional<QString> of(const QString& prompt);
    // The title of a log in a project folder that names none and holds no prompt: the project
    // and the first eight characters of its session, wherever the log is shown.
    static QString ofUntitledLog(const QString& projectName, const QString& sessionID);
    // Whether a user's turn is an agent's own record (a command's, a reminder), not a prompt
    // typed: its first line opens with a bare tag of joined words such as <command-name> or
    // <environment_context>, which the text closes. A user's own text that starts with markup
    // (<img src=x>, <file_name> is unset) stays a message.
    static bool isMarkup(const QString& prompt);
};

} // namespace ferrolune
