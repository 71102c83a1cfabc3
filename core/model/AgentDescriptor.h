#pragma once

#include "core/model/AgentKind.h"
#include "core/model/AgentProvider.h"
#include "core/model/AgentRegion.h"
#include "core/model/ConversationImportFormat.h"

#include <QList>

namespace ferrolune {

// One entry of the agent catalog.
struct AgentDescriptor
{
    AgentProvider provider;
    AgentRegion region = AgentRegion::international;
    AgentKind kind = AgentKind::developer;
    QList<ConversationImportFormat> importFormats;

    const QString& id() const { return provider.rawValue(); }
    QString name() const { return provider.name(); }

    friend bool operator==(const AgentDescriptor&, const AgentDescriptor&) = default;
};

} // namespace ferrolune
