#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// Everything the details sheet shows of one agent's connection, by the names the view reads.
struct AgentConnectionCard
{
    Q_GADGET
    QML_VALUE_TYPE(agentConnectionCard)
    Q_PROPERTY(QString provider MEMBER provider)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(bool refreshing MEMBER refreshing)
    Q_PROPERTY(bool supported MEMBER supported)
    Q_PROPERTY(bool enabled MEMBER enabled)
    Q_PROPERTY(bool switchEnabled MEMBER switchEnabled)
    Q_PROPERTY(QString switchAccessible MEMBER switchAccessible)
    Q_PROPERTY(QString capability MEMBER capability)
    Q_PROPERTY(bool codexBlock MEMBER codexBlock)
    Q_PROPERTY(QString codexRuntime MEMBER codexRuntime)
    Q_PROPERTY(bool codexRuntimeWarns MEMBER codexRuntimeWarns)
    Q_PROPERTY(QString recoverTitle MEMBER recoverTitle)
    Q_PROPERTY(bool recoverEnabled MEMBER recoverEnabled)
    Q_PROPERTY(QString copyTitle MEMBER copyTitle)
    Q_PROPERTY(QString codexNote MEMBER codexNote)
    Q_PROPERTY(bool harness MEMBER harness)
    Q_PROPERTY(bool harnessPaused MEMBER harnessPaused)
    Q_PROPERTY(QStringList evidence MEMBER evidence)
    Q_PROPERTY(bool doubao MEMBER doubao)
    Q_PROPERTY(bool installed MEMBER installed)
    Q_PROPERTY(QStringList doubaoTexts MEMBER doubaoTexts)
    Q_PROPERTY(QString unsupportedText MEMBER unsupportedText)
    Q_PROPERTY(bool paused MEMBER paused)
    Q_PROPERTY(QString pausedText MEMBER pausedText)
    Q_PROPERTY(QString featureSettingsTitle MEMBER featureSettingsTitle)
    Q_PROPERTY(QString sessionsRead MEMBER sessionsRead)
    Q_PROPERTY(QString connectTitle MEMBER connectTitle)
    Q_PROPERTY(bool connects MEMBER connects)
    Q_PROPERTY(bool connectEnabled MEMBER connectEnabled)
    Q_PROPERTY(QString disconnectTitle MEMBER disconnectTitle)
    Q_PROPERTY(QString openTitle MEMBER openTitle)
    Q_PROPERTY(QString openRefusal MEMBER openRefusal)
    Q_PROPERTY(QString lastRead MEMBER lastRead)
    Q_PROPERTY(QString explanation MEMBER explanation)
    Q_PROPERTY(QString partialWarning MEMBER partialWarning)
    Q_PROPERTY(QString emptyLogs MEMBER emptyLogs)
    Q_PROPERTY(QString kimiQuota MEMBER kimiQuota)
    Q_PROPERTY(QString kimiQuotaError MEMBER kimiQuotaError)
    Q_PROPERTY(QString credits MEMBER credits)
    Q_PROPERTY(QString error MEMBER error)
    Q_PROPERTY(bool showsUpdateCheck MEMBER showsUpdateCheck)
    Q_PROPERTY(QString hookProvider MEMBER hookProvider)
    Q_PROPERTY(bool hookQuota MEMBER hookQuota)
    Q_PROPERTY(bool openCode MEMBER openCode)

public:
    // the agent's raw value; empty while no agent is selected
    QString provider;
    QString name;
    QString status;
    bool refreshing = false;
    bool supported = false;
    bool enabled = false;
    bool switchEnabled = false;
    QString switchAccessible;
    QString capability;
    // the Codex runtime's block
    bool codexBlock = false;
    QString codexRuntime;
    bool codexRuntimeWarns = false;
    QString recoverTitle;
    bool recoverEnabled = false;
    QString copyTitle;
    QString codexNote;
    // dsh's directory and service apart
    bool harness = false;
    bool harnessPaused = false;
    // the installation's version lines
    QStringList evidence;
    // Doubao Work's installation and open button only
    bool doubao = false;
    bool installed = false;
    QStringList doubaoTexts;
    QString unsupportedText;
    bool paused = false;
    QString pausedText;
    QString featureSettingsTitle;
    QString sessionsRead;
    QString connectTitle;
    // the connect button connects; otherwise it refreshes
    bool connects = false;
    bool connectEnabled = false;
    QString disconnectTitle;
    // empty when the agent has nothing to open
    QString openTitle;
    // why the open button's opening was refused; empty when it was not
    QString openRefusal;
    QString lastRead;
    QString explanation;
    // records a limit or a failed log left unread, in amber
    QString partialWarning;
    // how many logs hold no conversation to list: said plainly, not as a warning
    QString emptyLogs;
    // the quota line of an agent whose quota follows its directory
    QString kimiQuota;
    QString kimiQuotaError;
    QString credits;
    QString error;
    bool showsUpdateCheck = false;
    // the raw value of its official hook; empty without one
    QString hookProvider;
    // its quota comes from its official hook
    bool hookQuota = false;
    // the OpenCode server form shows
    bool openCode = false;

    friend bool operator==(const AgentConnectionCard&, const AgentConnectionCard&) = default;
};

} // namespace ferrolune
