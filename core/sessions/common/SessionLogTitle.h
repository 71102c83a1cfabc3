#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>

namespace ferrolune {

// The title of a Claude Code style session log, decided by one rule wherever the log is read
// (its project folder, an import): the user's latest custom title, else the first summary, else
// the first prompt the user typed, else the project and the session. Each reader hands over
// what it read of each line, in order; the rule decides which lines count.
class SessionLogTitle final
{
public:
    // What one line says that bears on the title; absent members stay empty.
    struct Line
    {
        // The line's kind, as written (UTF-8).
        std::string_view type;
        // The session the line names, and whether it names it by the top-level "sessionId".
        std::optional<QString> session;
        bool topLevelSession = false;
        bool sideChain = false;
        bool meta = false;
        // Written by a team member rather than in the session's own conversation.
        bool team = false;
        std::optional<QString> customTitle;
        std::optional<QString> summary;
        // A user's message: its text when a string, the texts of its text parts otherwise.
        QStringList prompt;
    };

    void take(const Line& line);
    // Whether a user's message of `session` could still become the first prompt: a reader may
    // skip gathering the texts of its lines otherwise.
    bool wantsPrompt(const QString& session) const;
    // Sets the custom title of `session` as a custom-title line would (agents that write their
    // title elsewhere).
    void retitle(const QString& session, const std::optional<QString>& title);

    // The title the log names or its first prompt gives, if any.
    std::optional<QString> of(const QString& session) const;
    // The title of a log in the project `projectName`, whatever it holds.
    QString of(const QString& session, const QString& projectName) const;
    // The title when what the log names is set aside (an agent's own record of it holds none).
    QString unnamed(const QString& session, const QString& projectName) const;

private:
    struct Named
    {
        std::optional<QString> customTitle;
        std::optional<QString> summary;
        // The summary's place among the lines: a session's and an unnamed one compete.
        qint64 summaryLine = 0;
        std::optional<QString> prompt;
    };
    const Named* find(const QString& session) const;
    std::optional<QString> named(const QString& session) const;
    std::optional<QString> prompt(const QString& session) const;

    QHash<QString, Named> m_sessions;
    // Summaries name no session: they belong to whichever the log is.
    Named m_unnamed;
    qint64 m_lines = 0;
};

} // namespace ferrolune
