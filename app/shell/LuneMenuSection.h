#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace ferrolune {

// One run of entries of the application menu, or one of its submenus: what the header menu
// shows and what each entry does when chosen.
// Roles: title, shortcut (portable key text, empty for none), separator, available.
class LuneMenuSection : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application menu")
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)

public:
    struct Entry
    {
        QString title;
        QString shortcut;
        // None for a separator.
        std::function<void()> action;
        bool enabled = true;
        // Whether the shortcut is the application's own; otherwise the focused control handles
        // that key itself and the text only names it.
        bool bound = true;
    };
    enum Role
    {
        TitleRole = Qt::UserRole + 1,
        ShortcutRole,
        SeparatorRole,
        EnabledRole
    };

    explicit LuneMenuSection(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(LuneMenuSection)

    static Entry separator() { return {}; }

    void setTitle(const QString& title);
    void setEntries(QList<Entry> entries);
    // Enables each entry by its row; no reset, so an open menu keeps its items.
    void setEnabled(const std::function<bool(int row)>& enabled);

    QString title() const { return m_title; }
    const QList<Entry>& entries() const { return m_entries; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void trigger(int row) const;

Q_SIGNALS:
    void titleChanged();

private:
    QString m_title;
    QList<Entry> m_entries;
};

} // namespace ferrolune
