#pragma once

#include "app/shell/MainMenuInterface.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace ferrolune {

// The application's menu, behind the workbench header's menu button, and its key equivalents,
// which work as application shortcuts whichever of our windows has the keyboard. Rebuilt whole
// at launch and on a language change.
// Roles: title, shortcut (portable key text, empty for none), separator.
class LuneMainMenu final : public QAbstractListModel, public MainMenuInterface
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    Q_PROPERTY(QString menuTitle READ menuTitle NOTIFY textsChanged)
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
    enum class Command
    {
        about,
        settings,
        hide,
        quit,
        showWorkbench,
        toggleCompactPanel,
        minimize,
        closeWindow,
        separator
    };
    struct Actions
    {
        std::function<void()> showWorkbench;
        std::function<void()> showSettings;
        std::function<void()> toggleCompactPanel;
        std::function<void()> hide;
        std::function<void()> quit;
    };
    struct Item
    {
        Command command;
        QString title;
        QString shortcut;
    };
    enum Role
    {
        TitleRole = Qt::UserRole + 1,
        ShortcutRole,
        SeparatorRole
    };

    explicit LuneMainMenu(Actions actions, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(LuneMainMenu)

    void configure() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Item>& items() const { return m_items; }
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

    Q_INVOKABLE void trigger(int row);
    Q_INVOKABLE void toggleCompactPanel();
    Q_INVOKABLE void showSettings();
    Q_INVOKABLE void closeAbout();

Q_SIGNALS:
    void textsChanged();
    void aboutShownChanged();
    // Acts on the window that has the keyboard.
    void minimizeRequested();
    void closeRequested();

private:
    Actions m_actions;
    QList<Item> m_items;
    bool m_aboutShown = false;
};

} // namespace ferrolune
