#pragma once

#include "app/panel/PanelPages.h"
#include "app/panel/PanelPartModel.h"

namespace ferrolune {

// The opened panel's content area for QML: which view it shows and the provider detail.
class PanelPagesModel : public ferrolune::PanelPartModel
{
    Q_OBJECT
    QML_ELEMENT
    // "provider", "concurrent", "focused", "sessions", "usage" or "continuity".
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QStringList taskIDs READ taskIDs NOTIFY changed)
    Q_PROPERTY(QString focusedTaskID READ focusedTaskID NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QString provider READ provider NOTIFY changed)
    Q_PROPERTY(QString providerName READ providerName NOTIFY changed)
    Q_PROPERTY(QString providerStatus READ providerStatus NOTIFY changed)
    Q_PROPERTY(bool showsQuota READ showsQuota NOTIFY changed)
    Q_PROPERTY(QString quotaText READ quotaText NOTIFY changed)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY changed)
    Q_PROPERTY(bool showsHarnessBalance READ showsHarnessBalance NOTIFY changed)
    Q_PROPERTY(bool harnessBalanceEnabled READ harnessBalanceEnabled NOTIFY changed)
    Q_PROPERTY(bool hasConversation READ hasConversation NOTIFY changed)

public:
    using PanelPartModel::PanelPartModel;

    QString kind() const;
    QStringList taskIDs() const { return m_pages.taskIDs; }
    QString focusedTaskID() const { return m_pages.focusedTaskID; }
    QString emptyText() const { return m_pages.emptyText; }
    QString provider() const { return m_pages.detail.provider; }
    QString providerName() const { return m_pages.detail.name; }
    QString providerStatus() const { return m_pages.detail.statusText; }
    bool showsQuota() const { return m_pages.detail.showsQuota; }
    QString quotaText() const { return m_pages.detail.quotaText; }
    QString balanceText() const { return m_pages.detail.balanceText; }
    bool showsHarnessBalance() const { return m_pages.detail.showsHarnessBalance; }
    bool harnessBalanceEnabled() const { return m_pages.detail.harnessBalanceEnabled; }
    bool hasConversation() const { return !m_pages.detail.sessionID.isEmpty(); }

    // Back from the provider's detail to the page.
    Q_INVOKABLE void closeProvider();
    Q_INVOKABLE void viewConversation();
    Q_INVOKABLE void openConnections();
    Q_INVOKABLE void readHarnessBalance();
    // A row of the sessions list: that task's detail.
    Q_INVOKABLE void focusTask(const QString& id);
    Q_INVOKABLE void viewAllActivity();

protected:
    void refresh() override;

private:
    PanelPages m_pages;
};

} // namespace ferrolune
