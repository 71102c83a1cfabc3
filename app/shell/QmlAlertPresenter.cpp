/*
 * Shows an alert by running a nested event loop until its window is hidden, so the caller waits
 * inside present(). The engine and the loop live on that call's stack; m_loop points at the loop
 * only while it runs, which is how endForTermination() can end the wait.
 */
#include "app/shell/QmlAlertPresenter.h"

#include <QEventLoop>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTextStream>

namespace ferrolune {

using namespace Qt::StringLiterals;

void QmlAlertPresenter::present(const QString& message, const QString& informativeText, const QString& button)
{
    // Also on standard error: a copy started from a terminal or a service says why it stopped.
    QTextStream(stderr) << message << u'\n' << informativeText << u'\n';
    if (m_terminating)
        return;

    QQmlApplicationEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_s);
    engine.setInitialProperties(
        {{u"message"_s, message}, {u"informativeText"_s, informativeText}, {u"buttonTitle"_s, button}});
    engine.load(QUrl(u"qrc:/qt/qml/Ferrolune/Shell/AlertWindow.qml"_s));
    const auto roots = engine.rootObjects();
    auto* window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.constFirst());
    // If the QML gives no window, waiting would never end; the message is already on standard
    // error.
    if (!window)
        return;
    QEventLoop loop;
    QObject::connect(window, &QWindow::visibleChanged, &loop, [&loop](bool visible) {
        if (!visible)
            loop.quit();
    });
    window->show();
    m_loop = &loop;
    loop.exec();
    // Cleared before the loop goes out of scope, so a later endForTermination() does not reach a
    // dead object.
    m_loop = nullptr;
}

void QmlAlertPresenter::endForTermination()
{
    m_terminating = true;
    if (m_loop)
        m_loop->quit();
}

} // namespace ferrolune
