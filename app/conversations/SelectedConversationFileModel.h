#pragma once

#include "app/conversations/SelectedConversationFileCard.h"
#include "app/workbench/WorkbenchStore.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The followed conversation file's card and its review sheet over the workbench's state; each
// action is one of the store's import intents.
class SelectedConversationFileModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ferrolune::WorkbenchStore* store READ store WRITE setStore NOTIFY storeChanged)
    // The card's texts and switches.
    Q_PROPERTY(ferrolune::SelectedConversationFileCard card READ card NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    // Set while a preview waits for confirmation; a new preview has a new key.
    Q_PROPERTY(QString reviewKey READ reviewKey NOTIFY changed)
    Q_PROPERTY(ferrolune::SelectedConversationFileReviewContent review READ review NOTIFY changed)

public:
    explicit SelectedConversationFileModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(SelectedConversationFileModel)

    WorkbenchStore* store() const { return m_store; }
    void setStore(WorkbenchStore* store);
    const SelectedConversationFileCard& card() const { return m_card; }
    bool running() const;
    const QString& reviewKey() const { return m_reviewKey; }
    const SelectedConversationFileReviewContent& review() const { return m_review; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void previewAgain();
    Q_INVOKABLE void disconnectFile();
    // Cancels a running read, then the preview: the card's cancel and the sheet's cancel.
    Q_INVOKABLE void cancelReading();
    Q_INVOKABLE void confirm();

Q_SIGNALS:
    void storeChanged();
    void changed();

private:
    void redraw();

    QPointer<WorkbenchStore> m_store;
    SelectedConversationFileCard m_card;
    QString m_reviewKey;
    SelectedConversationFileReviewContent m_review;
};

} // namespace ferrolune
