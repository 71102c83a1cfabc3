#pragma once

#include "app/connections/AgentConnectionCard.h"
#include "app/connections/AgentSourceCard.h"
#include "app/connections/ConnectionsPageTexts.h"
#include "app/store/OpenRefusal.h"
#include "app/workbench/WorkbenchStore.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The connections page over the workbench's store: its header, filters, the source cards of
// the grid, the data mode and the connection card of the details sheet. Every text comes
// from here; the view only binds and calls one method per intent.
class ConnectionsPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ferrolune::WorkbenchStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY filterChanged)
    // 0 every region, 1 China, 2 international.
    Q_PROPERTY(int region READ region WRITE setRegion NOTIFY filterChanged)
    Q_PROPERTY(bool detectedOnly READ detectedOnly WRITE setDetectedOnly NOTIFY filterChanged)
    // One card per visible agent.
    Q_PROPERTY(QList<ferrolune::AgentSourceCard> sources READ sources NOTIFY changed)
    // The header, empty state and data-mode texts.
    Q_PROPERTY(ferrolune::ConnectionsPageTexts page READ page NOTIFY changed)
    Q_PROPERTY(QString selectedProvider READ selectedProvider NOTIFY changed)
    Q_PROPERTY(bool showingDetails READ showingDetails WRITE setShowingDetails NOTIFY changed)
    // A hook plan's change preview stands over the details sheet.
    Q_PROPERTY(bool showingHookPreview READ showingHookPreview NOTIFY changed)
    // The connection card of the selected agent.
    Q_PROPERTY(ferrolune::AgentConnectionCard card READ card NOTIFY changed)

public:
    explicit ConnectionsPageModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ConnectionsPageModel)

    WorkbenchStore* store() const { return m_store; }
    void setStore(WorkbenchStore* store);
    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    int region() const { return m_region; }
    void setRegion(int region);
    bool detectedOnly() const { return m_detectedOnly; }
    void setDetectedOnly(bool detectedOnly);
    const QList<AgentSourceCard>& sources() const { return m_sources; }
    const ConnectionsPageTexts& page() const { return m_page; }
    const QString& selectedProvider() const { return m_selectedProvider; }
    bool showingDetails() const { return m_showingDetails; }
    void setShowingDetails(bool showing);
    bool showingHookPreview() const { return m_showingHookPreview; }
    const AgentConnectionCard& card() const { return m_card; }

    Q_INVOKABLE int columns(double width) const;
    Q_INVOKABLE void scan();
    Q_INVOKABLE void copyCheck();
    Q_INVOKABLE void showAll();
    // 0 the examples, 1 the user's records.
    Q_INVOKABLE void setDataMode(int mode);
    // The source card's connect button: refreshes an enabled agent, connects another.
    Q_INVOKABLE void sourceConnect(const QString& provider);
    Q_INVOKABLE void showDetails(const QString& provider);
    // The import section's format became `format` (an index of ConversationImportFormat).
    void importFormatChanged(int format);
    Q_INVOKABLE void cardConnect(const QString& provider);
    Q_INVOKABLE void setAgentEnabled(const QString& provider, bool enabled);
    Q_INVOKABLE void disconnectAgent(const QString& provider);
    Q_INVOKABLE void openAgent(const QString& provider);
    Q_INVOKABLE void recoverCodex();
    Q_INVOKABLE void enableSessions();
    // Sends the settings window to its features page and closes the sheet.
    Q_INVOKABLE void showFeatureSettings();

Q_SIGNALS:
    void storeChanged();
    void filterChanged();
    void changed();

private:
    void redraw();
    ConnectionsPageTexts pageTexts() const;
    AgentSourceCard sourceCard(const AgentProvider& provider) const;
    AgentConnectionCard connectionCard(const AgentProvider& provider) const;
    // Acts with the connection as drawn: connect when `connects`, else refresh.
    void connectOrRefresh(const QString& provider, bool connects);

    QPointer<WorkbenchStore> m_store;
    QString m_searchText;
    int m_region = 0;
    bool m_detectedOnly = true;
    bool m_checkCopied = false;
    std::optional<QString> m_dataModeError;
    QString m_selectedProvider;
    bool m_showingDetails = false;
    bool m_showingHookPreview = false;
    QList<AgentSourceCard> m_sources;
    ConnectionsPageTexts m_page;
    AgentConnectionCard m_card;
    OpenRefusal m_openRefusal;
};

} // namespace ferrolune
