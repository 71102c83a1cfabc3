#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <functional>

namespace ferrolune {

struct AgentSession;

// The pop-out conversation windows: one per session, hidden rather than destroyed when the user
// closes it, so the next opening of that session shows the same window where it was.
class LunePopoutWindows final : public QObject
{
    Q_OBJECT

public:
    // Makes the window that reads one session; the registry owns what it returns.
    using WindowFactory = std::function<QQuickWindow*(const AgentSession& session)>;

    static inline const QSize defaultSize{680, 620};
    static inline const QSize minimumSize{480, 380};

    LunePopoutWindows(std::function<bool()> featureEnabled, WindowFactory factory, QObject* parent = nullptr);
    ~LunePopoutWindows() override;
    Q_DISABLE_COPY_MOVE(LunePopoutWindows)

    void open(const AgentSession& session);
    void closeAll();
    void updateAppearance();

    QQuickWindow* window(const QString& sessionID) const { return m_windows.value(sessionID); }
    qsizetype count() const { return m_windows.size(); }
    // Each session's window, shown or hidden.
    QList<QWindow*> windows() const;

    // Shown, raised and given the keyboard; a minimised window is restored.
    static void bringForward(QWindow& window);

private:
    std::function<bool()> m_featureEnabled;
    WindowFactory m_factory;
    QHash<QString, QPointer<QQuickWindow>> m_windows;
};

} // namespace ferrolune
