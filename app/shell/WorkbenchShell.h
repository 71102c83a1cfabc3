#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace ferrolune {

// What the workbench window shows around the page content: the in-place message when no tray host exists and
// the texts of the window itself.
class WorkbenchShell final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the workbench window")
    Q_PROPERTY(bool trayHostMissing READ trayHostMissing NOTIFY trayHostMissingChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY textsChanged)
    Q_PROPERTY(QString trayHostMessage READ trayHostMessage NOTIFY textsChanged)
    // Empty while an X11 display is there.
    Q_PROPERTY(QString displayNotice READ displayNotice NOTIFY textsChanged)
    Q_PROPERTY(QString quitTitle READ quitTitle NOTIFY textsChanged)

public:
    explicit WorkbenchShell(std::function<void()> quit, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(WorkbenchShell)

    void setTrayHostMissing(bool missing);

    bool trayHostMissing() const { return m_trayHostMissing; }
    QString heading() const;
    QString trayHostMessage() const;
    QString displayNotice() const;
    QString quitTitle() const;

    Q_INVOKABLE void quit();

Q_SIGNALS:
    void trayHostMissingChanged();
    void textsChanged();

private:
    std::function<void()> m_quit;
    bool m_trayHostMissing = false;
};

} // namespace ferrolune
