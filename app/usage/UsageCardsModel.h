#pragma once

#include "app/usage/UsageQuotaWindowRow.h"
#include "app/workbench/WorkbenchStore.h"
#include "core/model/QuotaWindow.h"

#include <QAbstractListModel>
#include <QColor>
#include <QPointer>
#include <QtQmlIntegration>

namespace ferrolune {

// The quota cards of the usage page: one row per usage snapshot, in list order, with its
// windows, reading time, today's tokens and connection notice.
class UsageCardsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ferrolune::WorkbenchStore* store READ store WRITE setStore NOTIFY storeChanged)

public:
    enum Role
    {
        ProviderRole = Qt::UserRole + 1, // the provider's raw value
        NameRole,
        AccountLabelRole, // without the demo suffix
        WindowsRole,      // list of UsageQuotaWindowRow
        NoWindowsTextRole,
        ReadTextRole, // "示例额度" or "{0}读取"
        ReadToolTipRole,
        TokenTextRole, // empty without today's tokens
        TokenToolTipRole,
        DisconnectedTextRole, // empty unless the source is known to be disconnected
    };

    explicit UsageCardsModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(UsageCardsModel)

    WorkbenchStore* store() const { return m_store; }
    void setStore(WorkbenchStore* store);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Whether the card of `snapshot` shows a connection notice: none for demo snapshots.
    static std::optional<bool> isConnected(const UsageSnapshot& snapshot, const UsageIntents::State& state);
    // The reset part of a row's detail line.
    static QString resetLabel(const QuotaWindow& window, bool countdown, Instant now,
                              const WorkbenchSettingsState& settings);
    // Label, value, unit word, bar and detail line of one window.
    static UsageQuotaWindowRow windowRow(const QuotaWindow& window, const WorkbenchState& state, Instant now);
    static QColor tintColor(const QString& tint);

    // The reset texts count down: called once a minute while the cards are shown.
    Q_INVOKABLE void refreshResetTexts();

Q_SIGNALS:
    void storeChanged();

private:
    void reload();
    QVariant roleValue(const UsageSnapshot& snapshot, int role) const;
    QHash<int, QVariant> rowValues(const UsageSnapshot& snapshot) const;

    QPointer<WorkbenchStore> m_store;
    QList<UsageSnapshot> m_usage;
    // The values each row shows: a role changes only when its value does, so a card's windows
    // are not laid out anew on every published state.
    QList<QHash<int, QVariant>> m_rows;
};

} // namespace ferrolune
