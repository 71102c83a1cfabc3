#pragma once

#include "hooksupport/Instant.h"

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace ferrolune {

class FerroluneStore;

// What the workbench window shows around the page content: the in-place message when no tray host exists, the
// clock that relative times are read against, and the texts of the window itself.
class WorkbenchShell final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the workbench window")
    Q_PROPERTY(bool trayHostMissing READ trayHostMissing NOTIFY trayHostMissingChanged)
    Q_PROPERTY(bool showingDemoData READ showingDemoData NOTIFY showingDemoDataChanged)
    // Seconds since 2001, refreshed every 30 s.
    Q_PROPERTY(double now READ now NOTIFY nowChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY textsChanged)
    Q_PROPERTY(QString trayHostMessage READ trayHostMessage NOTIFY textsChanged)
    // Empty while an X11 display is there.
    Q_PROPERTY(QString displayNotice READ displayNotice NOTIFY textsChanged)
    Q_PROPERTY(QString quitTitle READ quitTitle NOTIFY textsChanged)

public:
    explicit WorkbenchShell(std::function<void()> quit, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(WorkbenchShell)

    void follow(FerroluneStore& store);
    void setTrayHostMissing(bool missing);

    bool trayHostMissing() const { return m_trayHostMissing; }
    bool showingDemoData() const;
    double now() const { return m_now; }
    QString heading() const;
    QString trayHostMessage() const;
    QString displayNotice() const;
    QString quitTitle() const;

    Q_INVOKABLE void quit();

Q_SIGNALS:
    void trayHostMissingChanged();
    void showingDemoDataChanged();
    void nowChanged();
    void textsChanged();

private:
    void tick();

    std::function<void()> m_quit;
    FerroluneStore* m_store = nullptr;
    bool m_trayHostMissing = false;
    Instant m_now = 0;
    QTimer m_clock;
};

} // namespace ferrolune
