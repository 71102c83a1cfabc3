#pragma once

#include "app/servers/LocalServersPage.h"
#include "app/shell/Clipboard.h"
#include "app/shell/UrlOpener.h"
#include "app/shell/WorkbenchPresenterInterface.h"
#include "app/shell/WorkbenchShell.h"
#include "app/workbench/FerroluneWorkbenchStore.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <functional>
#include <memory>

class QQmlApplicationEngine;
class QSettings;

namespace ferrolune {

class LuneMainMenu;

// The workbench window: a QML window of 1060 x 730, made on first presentation and then only
// shown and hidden again. Where the user last put it is kept across runs.
class WorkbenchWindow final : public QObject, public WorkbenchPresenterInterface
{
    Q_OBJECT

public:
    // The settings key of the saved frame; a new key starts a fresh layout.
    static inline const QString frameKey = QStringLiteral("FerroluneWorkbench.v3");

    // `menu` outlives the window.
    WorkbenchWindow(std::function<void()> quit, LuneMainMenu& menu, QObject* parent = nullptr);
    ~WorkbenchWindow() override;
    Q_DISABLE_COPY_MOVE(WorkbenchWindow)

    void present(FerroluneStore& store) override;
    void applyAppearance() override;
    void setTrayHostMissing(bool missing) override;
    void hide();
    // A pop-out window reading one session over the workbench's store; none before the first
    // presentation. The caller owns it.
    QQuickWindow* createPopout(const AgentSession& session);
    // Where the workbench's pop-out requests go.
    void setPopoutOpener(std::function<void(const AgentSession&)> opener);

    // Empty until the first presentation.
    QQuickWindow* window() const { return m_window; }
    WorkbenchShell& shell() { return m_shell; }

Q_SIGNALS:
    // After the window's first frame was shown.
    void firstFrameSwapped();

private:
    bool create(FerroluneStore& store);
    void restoreFrame();
    void saveFrame();
    void releaseWhenHidden();

    WorkbenchShell m_shell;
    LuneMainMenu& m_menu;
    std::unique_ptr<FerroluneWorkbenchStore> m_workbenchStore;
    Clipboard m_clipboard;
    UrlOpener m_urlOpener;
    std::unique_ptr<LocalServersPage> m_servers;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    std::function<void(const AgentSession&)> m_popoutOpener;
};

} // namespace ferrolune
