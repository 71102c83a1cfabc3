#include "app/store/IdleProjects.h"

#include "app/store/Publish.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

IdleProjects::IdleProjects(StoreContext& context, QObject* parent) : QObject(parent), m_context(context) {}

void IdleProjects::openBook()
{
    m_book = m_context.services.idleBook(m_context.dataFile(u"idle-projects.json"_s));
}

void IdleProjects::setSelectedIdleProjectID(std::optional<QString> id)
{
    publish(this, m_selectedID, std::move(id), &IdleProjects::selectedIdleProjectIDChanged);
}

} // namespace ferrolune
