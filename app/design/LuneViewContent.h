#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QUrl>
#include <QVariantMap>
#include <QtQmlIntegration>

namespace ferrolune {

// A view one module hands another to show (LuneViewLoader.content): its file with the
// properties it is made with, or a component.
class LuneViewContent : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl file READ file WRITE setFile NOTIFY fileChanged)
    // The view's properties by name; the view follows them.
    Q_PROPERTY(QVariantMap properties READ properties WRITE setProperties NOTIFY propertiesChanged)
    // Instead of the file: the component to make the view from.
    Q_PROPERTY(QQmlComponent* component READ component WRITE setComponent NOTIFY componentChanged)

public:
    using QObject::QObject;
    Q_DISABLE_COPY_MOVE(LuneViewContent)

    QUrl file() const { return m_file; }
    void setFile(const QUrl& file);
    QVariantMap properties() const { return m_properties; }
    void setProperties(const QVariantMap& properties);
    QQmlComponent* component() const { return m_component; }
    void setComponent(QQmlComponent* component);

Q_SIGNALS:
    void fileChanged();
    void propertiesChanged();
    void componentChanged();

private:
    QUrl m_file;
    QVariantMap m_properties;
    QPointer<QQmlComponent> m_component;
};

} // namespace ferrolune
