/*
 * Declares the calls through which a view selects, resumes, snoozes, drops or restores idle
 * projects, without knowing the store behind them.
 */
#pragma once

#include "core/continuity/IdleProject.h"

#include <QList>
#include <QString>
#include <optional>

namespace ferrolune {

// What the continuity page's idle projects ask of the store.
class IdleProjectIntents
{
public:
    virtual void setSelectedIdleProjectID(const std::optional<QString>& id) = 0;
    virtual void resumeIdleProject(const IdleProject& project) = 0;
    virtual void snoozeIdleProject(const IdleProject& project, int days) = 0;
    virtual void dropIdleProjects(const QList<IdleProject>& projects) = 0;
    virtual void restoreIdleProject(const QString& key) = 0;
    virtual void setIdleThreshold(int days) = 0;
    virtual void reloadIdleBook() = 0;
    virtual void openSession(const QString& sessionID) = 0;

protected:
    // Protected and not virtual: the interface cannot be used to delete its implementer, whose
    // lifetime is managed elsewhere.
    ~IdleProjectIntents() = default;
};

} // namespace ferrolune
