#pragma once

#include "app/store/LuneFeature.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The sidebar's feature entries: one per enabled feature, in the features' order. Which entry is
// marked is the workbench model's `sidebarSelection`, read by every entry alike.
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
        SymbolRole // "symbolName": the delegate's own `symbol` is the button's
    };
    Q_ENUM(Role)

    explicit WorkbenchSidebarModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(WorkbenchSidebarModel)

    const QList<LuneFeature>& features() const { return m_features; }
    // Resets only when the list changed.
    void setFeatures(QList<LuneFeature> features);
    // After a change of language.
    void retitle();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<LuneFeature> m_features;
};

} // namespace ferrolune
