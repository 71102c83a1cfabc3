/*
 * Stores a view's file, properties and component, and signals only real changes. Setting one
 * leaves the others as they are.
 */
#include "app/design/LuneViewContent.h"

namespace ferrolune {

void LuneViewContent::setFile(const QUrl& file)
{
    if (m_file == file)
        return;
    m_file = file;
    Q_EMIT fileChanged();
}

void LuneViewContent::setProperties(const QVariantMap& properties)
{
    if (m_properties == properties)
        return;
    m_properties = properties;
    Q_EMIT propertiesChanged();
}

void LuneViewContent::setComponent(QQmlComponent* component)
{
    if (m_component == component)
        return;
    // The component is not owned: the QPointer turns null when it is destroyed elsewhere.
    m_component = component;
    Q_EMIT componentChanged();
}

} // namespace ferrolune
