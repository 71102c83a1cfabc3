#pragma once

#include "app/shell/LuneMenuSection.h"
#include "app/shell/MainMenuInterface.h"
#include "app/shell/TextEditTarget.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWindow>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QQuickItem;

namespace ferrolune {

// The application's menu behind the workbench header's menu button: the application's entries,
// with the Edit and Window menus as submenus between them (Linux has no global menu bar), and its
// key equivalents, which work as application shortcuts whichever of our windows has the keyboard.
// Rebuilt whole at launch and on a language change.
class LuneMainMenu final : public QObject, public MainMenuInterface
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    Q_PROPERTY(QString menuTitle READ menuTitle NOTIFY textsChanged)
    // About, updates and settings; then the two submenus; then hide and quit.
    Q_PROPERTY(ferrolune::LuneMenuSection* head READ head CONSTANT)
    Q_PROPERTY(ferrolune::LuneMenuSection* editMenu READ editMenu CONSTANT)
    Q_PROPERTY(ferrolune::LuneMenuSection* windowMenu READ windowMenu CONSTANT)
    Q_PROPERTY(ferrolune::LuneMenuSection* tail READ tail CONSTANT)
    // The key sequences the application handles itself; the Edit menu's are the text fields'.
    Q_PROPERTY(QStringList shortcuts READ shortcuts NOTIFY textsChanged)
    Q_PROPERTY(bool aboutShown READ aboutShown NOTIFY aboutShownChanged)
    Q_PROPERTY(QString aboutName READ aboutName CONSTANT)
    Q_PROPERTY(QString aboutVersion READ aboutVersion NOTIFY textsChanged)
    Q_PROPERTY(QString aboutCredits READ aboutCredits NOTIFY textsChanged)
    Q_PROPERTY(QString aboutButton READ aboutButton NOTIFY textsChanged)
    // The workbench header's two buttons beside the pages.
    Q_PROPERTY(QString compactTitle READ compactTitle NOTIFY textsChanged)
    Q_PROPERTY(QString compactToolTip READ compactToolTip NOTIFY textsChanged)
    Q_PROPERTY(QString settingsTitle READ settingsTitle NOTIFY textsChanged)
    Q_PROPERTY(QString settingsToolTip READ settingsToolTip NOTIFY textsChanged)

public:
    struct Actions
    {
        std::function<void()> showWorkbench;
        std::function<void()> showSettings;
        std::function<void()> toggleCompactPanel;
        std::function<void()> hide;
        std::function<void()> quit;
        // The workbench's window, none before it is made: Close and Minimize act on it when no
        // titled window has the keyboard (the top panel has it, say).
        std::function<QWindow*()> workbench;
        // What the Window menu lists besides the workbench and About.
        std::function<bool()> settingsShown;
        std::function<QList<QWindow*>()> popouts;
    };

    explicit LuneMainMenu(Actions actions, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(LuneMainMenu)

    void configure() override;

    LuneMenuSection* head() { return &m_head; }
    LuneMenuSection* editMenu() { return &m_edit; }
    LuneMenuSection* windowMenu() { return &m_window; }
    LuneMenuSection* tail() { return &m_tail; }
    QStringList shortcuts() const;
    QString menuTitle() const;
    bool aboutShown() const { return m_aboutShown; }
    QString aboutName() const;
    QString aboutVersion() const;
    QString aboutCredits() const;
    QString aboutButton() const;
    QString compactTitle() const;
    QString compactToolTip() const;
    QString settingsTitle() const;
    QString settingsToolTip() const;

    // Before the menu opens: the Edit menu takes the text field that has the keyboard, and the
    // Window menu lists the windows open now.
    Q_INVOKABLE void prepare(QQuickItem* focused);
    Q_INVOKABLE void activateShortcut(const QString& sequence);
    Q_INVOKABLE void toggleCompactPanel();
    Q_INVOKABLE void showSettings();
    Q_INVOKABLE void closeAbout();

Q_SIGNALS:
    void textsChanged();
    void aboutShownChanged();
    // The About window, already shown, comes to the front.
    void aboutRaiseRequested();

private:
    void showAbout();
    void enableEditing();
    void edit(TextEditTarget::Command command);
    void listWindows();
    // The titled window that has the keyboard, else the shown workbench.
    QWindow* keyWindow() const;
    void minimizeKeyWindow();
    void closeKeyWindow();
    QWindow* workbench() const;

    Actions m_actions;
    LuneMenuSection m_head;
    LuneMenuSection m_edit;
    LuneMenuSection m_window;
    LuneMenuSection m_tail;
    TextEditTarget m_editTarget;
    bool m_aboutShown = false;
};

} // namespace ferrolune
