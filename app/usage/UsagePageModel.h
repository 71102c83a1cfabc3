#pragma once

#include "app/usage/UsagePageRows.h"
#include "app/workbench/WorkbenchStore.h"

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

namespace ferrolune {

// The usage page around its cards and trend: the tab, the Codex line, the account rows, the
// empty state and the token history notice, with one operation per button.
class UsagePageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ferrolune::WorkbenchStore* store READ store WRITE setStore NOTIFY storeChanged)
    // "quota" or "trend": the store's tab, which the panel's trend button sets too.
    Q_PROPERTY(QString page READ page WRITE setPage NOTIFY pageChanged)
    // The pages the tab offers, in tab order.
    Q_PROPERTY(QStringList pages READ pages CONSTANT)
    Q_PROPERTY(QString kimiCommand READ kimiCommand CONSTANT)
    Q_PROPERTY(ferrolune::UsageCodexStatus codexLine READ codexLine NOTIFY changed)
    // One per shown account row.
    Q_PROPERTY(QList<ferrolune::UsageAccountConnection> providers READ providers NOTIFY providersChanged)
    Q_PROPERTY(bool quotaSampleVisible READ quotaSampleVisible NOTIFY changed)
    Q_PROPERTY(bool hasUsage READ hasUsage NOTIFY changed)
    Q_PROPERTY(ferrolune::UsageEmptyState emptyState READ emptyState NOTIFY changed)
    Q_PROPERTY(bool noticeVisible READ noticeVisible NOTIFY changed)
    Q_PROPERTY(bool noticeOn READ noticeOn NOTIFY changed)

public:
    static inline const QString kimiLoginCommand = QStringLiteral("kimi login");

    explicit UsagePageModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(UsagePageModel)

    WorkbenchStore* store() const { return m_store; }
    void setStore(WorkbenchStore* store);
    QString page() const;
    void setPage(const QString& page);

    static QStringList pages() { return {QStringLiteral("quota"), QStringLiteral("trend")}; }
    static QString kimiCommand() { return kimiLoginCommand; }
    UsageCodexStatus codexLine() const;
    QList<UsageAccountConnection> providers() const { return m_providers; }
    bool quotaSampleVisible() const;
    bool hasUsage() const;
    UsageEmptyState emptyState() const;
    bool noticeVisible() const;
    bool noticeOn() const;

    Q_INVOKABLE void shown();
    Q_INVOKABLE void pressCodex();
    Q_INVOKABLE void pressProvider(const QString& provider);
    Q_INVOKABLE void copyKimiLogin();
    Q_INVOKABLE void openWorkBuddy();
    Q_INVOKABLE void connectAgents();
    Q_INVOKABLE void setTokenHistory(bool enabled);

Q_SIGNALS:
    void storeChanged();
    void pageChanged();
    // Anything may have changed; `providers` notifies only when it did.
    void changed();
    void providersChanged();

private:
    const UsageIntents::State* state() const;
    QList<UsageAccountConnection> makeProviders() const;
    // A list read anew rebuilds every row, which a Repeater must not do while its layout
    // arranges it: the rows change only when they differ.
    void publishProviders();

    void storeDidChange();

    QPointer<WorkbenchStore> m_store;
    // The tab last announced, to tell a change of it from the store's other changes.
    QString m_page = QStringLiteral("quota");
    QList<UsageAccountConnection> m_providers;
};

} // namespace ferrolune
