#pragma once

#include "app/store/StoreContext.h"

#include <QObject>
#include <optional>

namespace ferrolune {

// Idle projects: the book of decisions and the selected project. Real mode only.
class IdleProjects final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> selectedIdleProjectID READ selectedIdleProjectID WRITE
                   setSelectedIdleProjectID NOTIFY selectedIdleProjectIDChanged)

public:
    explicit IdleProjects(StoreContext& context, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(IdleProjects)

    // Built over idle-projects.json, which it reads at once.
    void openBook();
    const IdleProjectBookInterface& idleBook() const { return *m_book; }
    const std::optional<QString>& selectedIdleProjectID() const { return m_selectedID; }
    void setSelectedIdleProjectID(std::optional<QString> id);

    // TODO(#23): deciding, forgetting and the threshold.

Q_SIGNALS:
    void idleBookChanged();
    void selectedIdleProjectIDChanged();

private:
    StoreContext& m_context;
    std::unique_ptr<IdleProjectBookInterface> m_book;
    std::optional<QString> m_selectedID;
};

} // namespace ferrolune
