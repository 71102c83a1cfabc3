#pragma once

#include "app/store/LuneFeature.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The sidebar's feature entries: one per enabled feature, in the features' order.
class WorkbenchSidebarModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the workbench model")

public:
    enum Role
    {
        FeatureRole = Qt::UserRole + 1, // raw value, handed back to chooseFeature
        TitleRole,
        SymbolRole, // "symbolName": the delegate's own `symbol` is the button's
        SelectedRole
    };
    Q_ENUM(Role)

    struct Entry
    {
        LuneFeature feature;
        bool selected = false;

        bool operator==(const Entry&) const = default;
    };

    explicit WorkbenchSidebarModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(WorkbenchSidebarModel)

    const QList<Entry>& entries() const { return m_entries; }
    // Resets only when the list changed; a change of the selection alone is announced per row.
    void setEntries(QList<Entry> entries);
    // After a change of language.
    void retitle();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Entry> m_entries;
};

} // namespace ferrolune
