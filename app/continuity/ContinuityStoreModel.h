#pragma once

#include "app/workbench/WorkbenchStore.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace ferrolune {

// The base of the continuity page's models: the store they read, and one refresh on every
// published state, language change and new store.
class ContinuityStoreModel : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(ferrolune::WorkbenchStore* store READ store WRITE setStore NOTIFY storeChanged)

public:
    explicit ContinuityStoreModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ContinuityStoreModel)

    WorkbenchStore* store() const { return m_store; }
    void setStore(WorkbenchStore* store);

    // The visible record `id`, of the given mode when one is given.
    std::optional<ContinuityRecord> visibleRecord(const QString& id,
                                                  std::optional<bool> demo = std::nullopt) const;

Q_SIGNALS:
    void storeChanged();
    void changed();

protected:
    // Announces `changed`; a model that derives state first does that here.
    virtual void refresh();
    // Lets go of what the model holds in the store before it is replaced.
    virtual void releaseStore() {}

    QPointer<WorkbenchStore> m_store;
};

} // namespace ferrolune
