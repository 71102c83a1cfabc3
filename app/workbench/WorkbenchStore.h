#pragma once

#include "app/workbench/BoardIntents.h"
#include "app/workbench/ConnectionsIntents.h"
#include "app/workbench/ContinuityIntents.h"
#include "app/workbench/ConversationImportIntents.h"
#include "app/workbench/HarnessIntents.h"
#include "app/workbench/HookIntents.h"
#include "app/workbench/IdleProjectIntents.h"
#include "app/workbench/OpenCodeIntents.h"
#include "app/workbench/QuickRoutesIntents.h"
#include "app/workbench/SessionsIntents.h"
#include "app/workbench/SettingsIntents.h"
#include "app/workbench/UsageIntents.h"
#include "app/workbench/WindowIntents.h"
#include "app/workbench/WorkbenchPageIntents.h"
#include "app/workbench/WorkbenchState.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The central store and settings as the workbench's pages see them: one state published per
// change, and each page's intents behind its own interface, served by the page's part. One
// adapter serves the application, a fake serves the tests.
class WorkbenchStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The workbench is handed its store.")

public:
    explicit WorkbenchStore(QObject* parent = nullptr) : QObject(parent) {}
    Q_DISABLE_COPY_MOVE(WorkbenchStore)

    // The state last published; stateChanged follows every change of it.
    virtual const WorkbenchState& state() const = 0;
    // The clock relative times are drawn against. Not part of the state: time passing publishes
    // nothing.
    virtual Instant now() const = 0;

    // Each page's intents.
    SessionsIntents& sessions() const { return intents<SessionsIntents>(); }
    BoardIntents& board() const { return intents<BoardIntents>(); }
    WindowIntents& window() const { return intents<WindowIntents>(); }
    QuickRoutesIntents& quickRoutes() const { return intents<QuickRoutesIntents>(); }
    HookIntents& hooks() const { return intents<HookIntents>(); }
    ConnectionsIntents& connections() const { return intents<ConnectionsIntents>(); }
    ConversationImportIntents& conversationImport() const { return intents<ConversationImportIntents>(); }
    HarnessIntents& harness() const { return intents<HarnessIntents>(); }
    OpenCodeIntents& openCode() const { return intents<OpenCodeIntents>(); }
    UsageIntents& usage() const { return intents<UsageIntents>(); }
    ContinuityIntents& continuity() const { return intents<ContinuityIntents>(); }
    IdleProjectIntents& idleProjects() const { return intents<IdleProjectIntents>(); }
    SettingsIntents& settings() const { return intents<SettingsIntents>(); }

    // A page's intents: those of the first server handed to serve() that derives from them.
    template <typename Intents> Intents& intents() const
    {
        if (Intents* served = find<Intents>())
            return *served;
        qFatal("No part of the workbench store serves the intents a page asked for.");
    }
    // The same, or nothing when no server derives from them.
    template <typename Intents> Intents* find() const
    {
        for (WorkbenchPageIntents* server : m_servers) {
            if (auto* served = dynamic_cast<Intents*>(server))
                return served;
        }
        return nullptr;
    }

Q_SIGNALS:
    void stateChanged();

protected:
    // Serves the intents `server` derives from; it lives as long as this store.
    void serve(WorkbenchPageIntents& server) { m_servers.append(&server); }

private:
    QList<WorkbenchPageIntents*> m_servers;
};

} // namespace ferrolune
