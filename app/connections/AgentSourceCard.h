#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// One agent's card in the connections grid: its texts and switches, by the names the view reads.
struct AgentSourceCard
{
    Q_GADGET
    QML_VALUE_TYPE(agentSourceCard)
    Q_PROPERTY(QString provider MEMBER provider)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(bool statusWarns MEMBER statusWarns)
    Q_PROPERTY(QString capability MEMBER capability)
    Q_PROPERTY(bool refreshing MEMBER refreshing)
    Q_PROPERTY(bool harness MEMBER harness)
    Q_PROPERTY(bool harnessPaused MEMBER harnessPaused)
    Q_PROPERTY(QString codexRuntime MEMBER codexRuntime)
    Q_PROPERTY(bool codexRuntimeWarns MEMBER codexRuntimeWarns)
    Q_PROPERTY(bool showsRecover MEMBER showsRecover)
    Q_PROPERTY(QString recoverTitle MEMBER recoverTitle)
    Q_PROPERTY(bool doubao MEMBER doubao)
    Q_PROPERTY(bool installed MEMBER installed)
    Q_PROPERTY(QString doubaoVersion MEMBER doubaoVersion)
    Q_PROPERTY(QString sessionsRead MEMBER sessionsRead)
    Q_PROPERTY(QString error MEMBER error)
    Q_PROPERTY(bool showsUpdateCheck MEMBER showsUpdateCheck)
    Q_PROPERTY(bool supported MEMBER supported)
    Q_PROPERTY(QString connectTitle MEMBER connectTitle)
    Q_PROPERTY(bool connectProminent MEMBER connectProminent)
    Q_PROPERTY(bool connectEnabled MEMBER connectEnabled)
    Q_PROPERTY(QString connectAccessible MEMBER connectAccessible)
    Q_PROPERTY(bool connects MEMBER connects)
    Q_PROPERTY(QString detailTitle MEMBER detailTitle)
    Q_PROPERTY(bool mint MEMBER mint)
    Q_PROPERTY(bool showsCopy MEMBER showsCopy)
    Q_PROPERTY(QString copyTitle MEMBER copyTitle)
    Q_PROPERTY(bool showsEnableSessions MEMBER showsEnableSessions)
    Q_PROPERTY(QString enableSessionsTitle MEMBER enableSessionsTitle)

public:
    // the agent's raw value
    QString provider;
    QString name;
    QString status;
    bool statusWarns = false;
    QString capability;
    bool refreshing = false;
    // dsh's card: its directory and its service apart
    bool harness = false;
    bool harnessPaused = false;
    // the Codex runtime's status while Codex is connected, else empty
    QString codexRuntime;
    bool codexRuntimeWarns = false;
    bool showsRecover = false;
    QString recoverTitle;
    // Doubao Work's card: its installation and open button only
    bool doubao = false;
    bool installed = false;
    QString doubaoVersion;
    QString sessionsRead;
    QString error;
    bool showsUpdateCheck = false;
    bool supported = false;
    QString connectTitle;
    bool connectProminent = false;
    bool connectEnabled = false;
    QString connectAccessible;
    // the connect button connects; otherwise it refreshes
    bool connects = false;
    QString detailTitle;
    bool mint = false;
    bool showsCopy = false;
    QString copyTitle;
    bool showsEnableSessions = false;
    QString enableSessionsTitle;

    friend bool operator==(const AgentSourceCard&, const AgentSourceCard&) = default;
};

} // namespace ferrolune
