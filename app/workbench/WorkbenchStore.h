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
#include "app/workbench/WorkbenchState.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The central store and settings as the workbench's pages see them: one state published per
// change, and each page's intents behind its own interface. One adapter serves the application,
// a fake serves the tests.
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
    virtual SessionsIntents& sessions() = 0;
    virtual BoardIntents& board() = 0;
    virtual WindowIntents& window() = 0;
    virtual QuickRoutesIntents& quickRoutes() = 0;
    virtual HookIntents& hooks() = 0;
    virtual ConnectionsIntents& connections() = 0;
    virtual ConversationImportIntents& conversationImport() = 0;
    virtual HarnessIntents& harness() = 0;
    virtual OpenCodeIntents& openCode() = 0;
    virtual UsageIntents& usage() = 0;
    virtual ContinuityIntents& continuity() = 0;
    virtual IdleProjectIntents& idleProjects() = 0;
    virtual SettingsIntents& settings() = 0;

Q_SIGNALS:
    void stateChanged();
};

// A store that serves every page's intents itself.
class WorkbenchStoreOfIntents : public WorkbenchStore,
                                public SessionsIntents,
                                public BoardIntents,
                                public WindowIntents,
                                public QuickRoutesIntents,
                                public HookIntents,
                                public ConnectionsIntents,
                                public ConversationImportIntents,
                                public HarnessIntents,
                                public OpenCodeIntents,
                                public UsageIntents,
                                public ContinuityIntents,
                                public IdleProjectIntents,
                                public SettingsIntents
{
public:
    using WorkbenchStore::WorkbenchStore;

    SessionsIntents& sessions() final { return *this; }
    BoardIntents& board() final { return *this; }
    WindowIntents& window() final { return *this; }
    QuickRoutesIntents& quickRoutes() final { return *this; }
    HookIntents& hooks() final { return *this; }
    ConnectionsIntents& connections() final { return *this; }
    ConversationImportIntents& conversationImport() final { return *this; }
    HarnessIntents& harness() final { return *this; }
    OpenCodeIntents& openCode() final { return *this; }
    UsageIntents& usage() final { return *this; }
    ContinuityIntents& continuity() final { return *this; }
    IdleProjectIntents& idleProjects() final { return *this; }
    SettingsIntents& settings() final { return *this; }
};

} // namespace ferrolune
