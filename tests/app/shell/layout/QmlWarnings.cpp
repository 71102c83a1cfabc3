/*
 * Puts a message handler in front of the previous one for the collector's lifetime and keeps the
 * warnings that come from QML or Qt Quick. Qt calls the static handler, which finds the collector
 * through `active`, files a matching message under the current scene and passes the message on. A
 * lock covers scene and list, because Qt may call the handler from another thread.
 */
#include "QmlWarnings.h"

#include <QMutexLocker>
#include <utility>

namespace ferrolune::test {

using namespace Qt::StringLiterals;

QmlWarnings::QmlWarnings()
{
    active = this;
    m_previous = qInstallMessageHandler(&QmlWarnings::handle);
}

QmlWarnings::~QmlWarnings()
{
    qInstallMessageHandler(m_previous);
    active = nullptr;
}

void QmlWarnings::setScene(const QString& scene)
{
    const QMutexLocker locker(&m_lock);
    m_scene = scene;
}

QStringList QmlWarnings::taken()
{
    const QMutexLocker locker(&m_lock);
    return std::exchange(m_warnings, {});
}

bool QmlWarnings::fromQml(const char* category, const QString& message)
{
    // A message without a category counts as "default", so it is kept.
    const QLatin1StringView name(category ? category : "default");
    // The offscreen platform's notes on what it cannot do are not the views'.
    if (message.startsWith(u"This plugin does not support"_s))
        return false;
    return name == "default"_L1 || name == "qml"_L1 || name == "js"_L1 || name.startsWith("qt.qml"_L1) ||
           name.startsWith("qt.quick"_L1);
}

void QmlWarnings::handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    QmlWarnings* self = active;
    if (self && type != QtDebugMsg && type != QtInfoMsg && fromQml(context.category, message)) {
        const QMutexLocker locker(&self->m_lock);
        self->m_warnings << self->m_scene + u": "_s + message;
    }
    if (self && self->m_previous)
        self->m_previous(type, context, message);
}

} // namespace ferrolune::test
