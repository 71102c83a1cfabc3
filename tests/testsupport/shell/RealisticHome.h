#pragma once

#include "core/model/AgentProvider.h"
#include "hooksupport/Instant.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

namespace ferrolune::test {

// What a person's machine holds, generated: the logs of Claude Code, Codex, Gemini CLI, Kimi Code
// and Qwen Code over projects with long Chinese and English titles, one project idle for weeks
// with its recent conversations, saved continuity records (a reminder ahead, one due, one parked,
// one to edit), quick commands and three terminal workspaces of several panes. Nothing of it comes
// from a real machine.
class RealisticHome
{
public:
    // Lays it all out below `home` and `dataDirectory` as it stands at `now`.
    RealisticHome(QString home, QString dataDirectory, Instant now);

    // The agents whose folders hold conversations, to connect as a person did.
    static QList<AgentProvider> directoryAgents();
    // The folder name of the project idle past the default threshold.
    static QString idleProject();
    // The Claude Code session the hook events report on, and the one whose log is imported again.
    static QString hookedSessionID();
    QString hookedSessionLog() const;
    // A Claude Code log outside every agent's folder, for a person to import and to follow.
    QString looseLog() const;
    // Another, imported only when a person does.
    QString exportedLog() const;
    // A folder of one of the projects, which exists.
    QString projectFolder(int index) const;
    // How many sessions the agents' folders hold.
    static int sessionCount();
    // The hooked Qwen Code session, in the first project.
    static QString qwenSessionID();
    // What the home's `codex app-server` answers: an account, its rate limits, a few threads
    // over the projects (their logs among the home's rollouts) and their latest turns.
    nlohmann::json codexAnswers() const;
    // The titles of the Codex threads, newest first.
    static QStringList codexTitles();
    // Every text the home holds that a page may show: project names, conversation titles,
    // records, commands and workspace names.
    static QSet<QString> texts();

private:
    void writeJsonl(const QString& root, const QString& project, const QString& id, const QString& prompt,
                    double ageSeconds, bool chats, int turns = 1) const;
    void writeGemini(const QString& id, const QString& summary, double ageSeconds) const;
    void writeKimi(const QString& project, const QString& id, const QString& title, double ageSeconds) const;
    void writeRecords() const;
    void writeTools() const;
    void age(const QString& path, double seconds) const;

    QString m_home;
    QString m_data;
    Instant m_now;
};

} // namespace ferrolune::test
