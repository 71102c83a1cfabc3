#pragma once

#include "app/harness/DeepSeekHarnessServiceFacts.h"
#include "app/workbench/WorkbenchStore.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The state of the dsh connection form that is the form's own (the typed URL, whether a new
// address is being entered) and what it derives from the workbench's dsh state for the view;
// each action is one of the store's dsh intents.
class DeepSeekHarnessConnectionForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ferrolune::WorkbenchStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(bool directoryEnabled MEMBER m_directoryEnabled NOTIFY inputChanged)
    Q_PROPERTY(bool runtimePaused MEMBER m_runtimePaused NOTIFY inputChanged)
    Q_PROPERTY(QString launchURL READ launchURL WRITE setLaunchURL NOTIFY inputChanged)
    Q_PROPERTY(bool editingAddress READ editingAddress NOTIFY inputChanged)
    // The service's state as the view shows it.
    Q_PROPERTY(ferrolune::DeepSeekHarnessServiceFacts service READ service NOTIFY viewChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY viewChanged)
    Q_PROPERTY(bool statusWarns READ statusWarns NOTIFY viewChanged)
    Q_PROPERTY(bool showsAddressEntry READ showsAddressEntry NOTIFY viewChanged)
    Q_PROPERTY(bool canConnect READ canConnect NOTIFY viewChanged)
    Q_PROPERTY(QString connectTitle READ connectTitle NOTIFY viewChanged)
    Q_PROPERTY(bool canUpdateAddress READ canUpdateAddress NOTIFY viewChanged)
    Q_PROPERTY(QString balanceButtonTitle READ balanceButtonTitle NOTIFY viewChanged)
    Q_PROPERTY(QString detailsButtonTitle READ detailsButtonTitle NOTIFY viewChanged)

public:
    explicit DeepSeekHarnessConnectionForm(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(DeepSeekHarnessConnectionForm)

    WorkbenchStore* store() const { return m_store; }
    void setStore(WorkbenchStore* store);
    const QString& launchURL() const { return m_launchURL; }
    void setLaunchURL(const QString& text);
    bool editingAddress() const { return m_editingAddress; }
    DeepSeekHarnessServiceFacts service() const { return DeepSeekHarnessServiceFacts::of(harness()); }

    QString statusText() const;
    bool statusWarns() const;
    bool showsAddressEntry() const;
    bool canConnect() const;
    QString connectTitle() const;
    bool canUpdateAddress() const;
    QString balanceButtonTitle() const;
    QString detailsButtonTitle() const;

    // The form was shown: nothing typed survives leaving it.
    Q_INVOKABLE void reset();
    Q_INVOKABLE void submit();
    Q_INVOKABLE void updateAddress();
    // Disconnects and deletes the saved connection; also the retry of a failed deletion.
    Q_INVOKABLE void clearSavedConnection();
    // Deletes the saved connection again after a deletion failed; what is typed stays.
    Q_INVOKABLE void retryForget();
    Q_INVOKABLE void restoreSavedConnection();
    Q_INVOKABLE void rememberConnection();
    Q_INVOKABLE void readBalance();

Q_SIGNALS:
    void storeChanged();
    void inputChanged();
    void viewChanged();
    // The dsh session directory should be switched on.
    void enableDirectoryRequested();

private:
    // The store's dsh state; the defaults without a store.
    HarnessIntents::State harness() const;

    QPointer<WorkbenchStore> m_store;
    bool m_directoryEnabled = false;
    bool m_runtimePaused = false;
    QString m_launchURL;
    bool m_editingAddress = false;
};

} // namespace ferrolune
