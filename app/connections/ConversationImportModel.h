#pragma once

#include "app/connections/ConnectionsPageModel.h"
#include "app/connections/ConversationImportReview.h"
#include "app/workbench/WorkbenchStore.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace ferrolune {

class FileChooser;

// The import section of the connections page: the format, the file chosen, the bounded read
// of a portable file off the main thread, its review and its confirmation.
class ConversationImportModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ferrolune::WorkbenchStore* store READ store WRITE setStore NOTIFY storeChanged)
    // The page whose selected agent follows a change of format.
    Q_PROPERTY(ferrolune::ConnectionsPageModel* page READ page WRITE setPage NOTIFY pageChanged)
    // The index of ConversationImportFormat.
    Q_PROPERTY(int format READ format WRITE setFormat NOTIFY changed)
    Q_PROPERTY(bool parsing READ parsing NOTIFY changed)
    // The text of the failure alert; empty while none shows.
    Q_PROPERTY(QString failure READ failure NOTIFY changed)
    // The review of a read file; not shown without one.
    Q_PROPERTY(ferrolune::ConversationImportReview review READ review NOTIFY changed)
    Q_PROPERTY(QString saveError READ saveError NOTIFY changed)
    // One label per format, in the order of `format`.
    Q_PROPERTY(QStringList formatLabels READ formatLabels NOTIFY changed)
    Q_PROPERTY(bool canPickFormat READ canPickFormat NOTIFY changed)
    // The button that picks a file: its title follows the format and a read in flight.
    Q_PROPERTY(QString chooseTitle READ chooseTitle NOTIFY changed)
    Q_PROPERTY(bool canChoose READ canChoose NOTIFY changed)
    // What the chosen format does, and how it is read.
    Q_PROPERTY(QString explanation READ explanation NOTIFY changed)
    Q_PROPERTY(QString help READ help NOTIFY changed)

public:
    explicit ConversationImportModel(QObject* parent = nullptr);
    ~ConversationImportModel() override;
    Q_DISABLE_COPY_MOVE(ConversationImportModel)

    WorkbenchStore* store() const { return m_store; }
    void setStore(WorkbenchStore* store);
    ConnectionsPageModel* page() const { return m_page; }
    void setPage(ConnectionsPageModel* page);
    int format() const { return m_format; }
    void setFormat(int format);
    bool parsing() const { return m_parsing; }
    const QString& failure() const { return m_failure; }
    ConversationImportReview review() const;
    const QString& saveError() const { return m_saveError; }
    static QStringList formatLabels();
    bool canPickFormat() const { return !blocked(); }
    QString chooseTitle() const;
    bool canChoose() const;
    QString explanation() const;
    QString help() const;

    Q_INVOKABLE void choose();
    // The chooser that choose() opens; without one, the portal or Qt's file dialog asks.
    void useFileChooser(std::unique_ptr<FileChooser> chooser);
    // Where the chooser starts: the agent's own log folder for its log format, else nothing
    // (the home folder).
    QString startFolder() const;
    // A file the user chose, as the chooser names it (a file URL).
    Q_INVOKABLE void fileChosen(const QUrl& url);
    void chooserFailed();
    Q_INVOKABLE void readImport(const QString& path);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancelReview();
    Q_INVOKABLE void dismissFailure();
    // The page went: a read in flight is dropped, and the store learns that this page left the
    // shared import (also when the model goes, or follows another store). Once is enough.
    Q_INVOKABLE void leave();

Q_SIGNALS:
    void storeChanged();
    void pageChanged();
    void changed();
    // Saved: the sheet or window that presents the page closes.
    void dismissRequested();

private:
    bool blocked() const;

    QPointer<WorkbenchStore> m_store;
    QPointer<ConnectionsPageModel> m_page;
    int m_format = 0;
    bool m_parsing = false;
    quint64 m_generation = 0;
    // Told the store it entered, and not yet that it left.
    bool m_entered = false;
    QString m_failure;
    std::optional<ImportedConversationBatch> m_batch;
    QString m_filename;
    QString m_saveError;
    std::unique_ptr<FileChooser> m_chooser;
};

} // namespace ferrolune
