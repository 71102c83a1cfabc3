#pragma once

#include "app/workbench/SessionWatch.h"
#include "app/workbench/WorkbenchStore.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The conversation reader of a pop-out window: one session looked up again on every store
// change, its header state and its messages filtered by the query and cut to the display limit.
class ConversationReaderModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ferrolune::WorkbenchStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString sessionId READ sessionID WRITE setSessionID NOTIFY sessionIDChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool available READ available NOTIFY stateChanged)
    Q_PROPERTY(QString provider READ provider NOTIFY stateChanged)
    Q_PROPERTY(QString providerName READ providerName NOTIFY stateChanged)
    Q_PROPERTY(bool hasMessages READ hasMessages NOTIFY stateChanged)
    Q_PROPERTY(bool showsReadButton READ showsReadButton NOTIFY stateChanged)
    Q_PROPERTY(bool readEnabled READ readEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool returnEnabled READ returnEnabled NOTIFY stateChanged)
    // What returning does, or why it cannot.
    Q_PROPERTY(QString returnDetail READ returnDetail NOTIFY stateChanged)
    Q_PROPERTY(QString readTitle READ readTitle NOTIFY stateChanged)
    Q_PROPERTY(QString readLine READ readLine NOTIFY stateChanged)
    Q_PROPERTY(bool partialHistory READ partialHistory NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString emptyDetail READ emptyDetail NOTIFY stateChanged)
    // What the list says when the search matches none of the messages; empty otherwise.
    Q_PROPERTY(QString noMatchText READ noMatchText NOTIFY stateChanged)

public:
    enum Role
    {
        MessageIdRole = Qt::UserRole + 1,
        SpeakerRole,   // "你" or the provider's name
        TextRole,      // at most the display limit of characters
        CollapsedRole, // the text was cut for display
    };

    explicit ConversationReaderModel(QObject* parent = nullptr);
    ~ConversationReaderModel() override;
    Q_DISABLE_COPY_MOVE(ConversationReaderModel)

    WorkbenchStore* store() const { return m_store; }
    void setStore(WorkbenchStore* store);
    const QString& sessionID() const { return m_sessionID; }
    void setSessionID(const QString& id);
    const QString& query() const { return m_query; }
    void setQuery(const QString& query);

    bool available() const { return m_shown.session.has_value(); }
    QString provider() const;
    QString providerName() const;
    // Whether the conversation holds a message the window shows, whatever the search.
    bool hasMessages() const;
    bool showsReadButton() const;
    bool readEnabled() const;
    bool returnEnabled() const;
    QString returnDetail() const { return m_shown.facts.sourceAction.detail; }
    QString readTitle() const;
    QString readLine() const;
    bool partialHistory() const;
    QString errorText() const;
    QString emptyDetail() const;
    QString noMatchText() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void readLatest();
    Q_INVOKABLE void returnToSource();

Q_SIGNALS:
    void storeChanged();
    void sessionIDChanged();
    void queryChanged();
    void stateChanged();

private:
    struct Row
    {
        QString id;
        QString speaker;
        QString text;
        bool collapsed = false;
    };

    // The part of the store's state the reader shows.
    struct Shown
    {
        std::optional<AgentSession> session;
        qint64 messageLimit = 0;
        QString clock;
        std::optional<QString> historyLoadingSessionID;
        WorkbenchSessionFacts facts;

        friend bool operator==(const Shown&, const Shown&) = default;
    };
    Shown shown() const;
    void storeDidChange();
    void refresh();

    QPointer<WorkbenchStore> m_store;
    SessionWatch m_watch;
    Shown m_shown;

    QString m_sessionID;
    QString m_query;
    QList<Row> m_rows;
};

} // namespace ferrolune
