#include "app/shell/LunePopoutWindows.h"

#include "app/shell/RestoredWindowWatch.h"
#include "core/model/AgentSession.h"

#include <QScreen>
#include <algorithm>

namespace ferrolune {

LunePopoutWindows::LunePopoutWindows(std::function<bool()> featureEnabled, WindowFactory factory,
                                     QObject* parent)
    : QObject(parent), m_featureEnabled(std::move(featureEnabled)), m_factory(std::move(factory))
{}

LunePopoutWindows::~LunePopoutWindows()
{
    closeAll();
}

void LunePopoutWindows::open(const AgentSession& session)
{
    if (!m_featureEnabled || !m_featureEnabled())
        return;
    if (QQuickWindow* existing = m_windows.value(session.id)) {
        bringForward(*existing);
        return;
    }
    QQuickWindow* window = m_factory ? m_factory(session) : nullptr;
    if (!window)
        return;
    window->setTitle(session.title);
    window->resize(defaultSize);
    window->setMinimumSize(minimumSize);
    if (const QScreen* screen = window->screen()) {
        QRect frame(QPoint(), defaultSize);
        frame.moveCenter(screen->availableGeometry().center());
        window->setPosition(frame.topLeft());
    }
    RestoredWindowWatch::watch(*window);
    m_windows.insert(session.id, window);
    bringForward(*window);
}

void LunePopoutWindows::closeAll()
{
    const auto windows = std::exchange(m_windows, {});
    for (const auto& window : windows) {
        if (window) {
            window->close();
            delete window.data();
        }
    }
}

QList<QWindow*> LunePopoutWindows::windows() const
{
    QList<QWindow*> windows;
    for (const auto& window : m_windows) {
        if (window)
            windows.append(window.data());
    }
    // By title, so a menu lists them in the same order every time.
    std::sort(windows.begin(), windows.end(), [](const QWindow* a, const QWindow* b) {
        return a->title().localeAwareCompare(b->title()) < 0;
    });
    return windows;
}

void LunePopoutWindows::updateAppearance()
{
    // Each reader's palette follows the appearance store by binding; the windows need only
    // repaint with it.
    for (const auto& window : std::as_const(m_windows)) {
        if (window)
            window->update();
    }
}

// The desktop may refuse to hand over focus; the window still comes to the front.
void LunePopoutWindows::bringForward(QWindow& window)
{
    if (window.windowStates() & Qt::WindowMinimized)
        window.showNormal();
    else
        window.show();
    window.raise();
    window.requestActivate();
}

} // namespace ferrolune
