#pragma once

#include "app/workbench/WorkbenchStore.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQmlIntegration>

namespace ferrolune {

// Claude Code's status-line quota card: which sample feeds the usage, the choice among several,
// and the chosen sample's read time and spend windows above their limit.
class OfficialHookQuotaModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ferrolune::WorkbenchStore* store READ store WRITE setStore NOTIFY storeChanged)
    // Only while Claude Code's quota option is on.
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(bool hasSamples READ hasSamples NOTIFY changed)
    Q_PROPERTY(bool offersChoice READ offersChoice NOTIFY changed)
    // "请选择来源" first, then one label per sample.
    Q_PROPERTY(QStringList options READ options NOTIFY changed)
    // The option of the current selection; 0 when nothing is chosen.
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
    // Empty without a shown sample.
    Q_PROPERTY(QString readTime READ readTime NOTIFY changed)
    Q_PROPERTY(QStringList overLimitLines READ overLimitLines NOTIFY changed)

public:
    explicit OfficialHookQuotaModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(OfficialHookQuotaModel)

    WorkbenchStore* store() const { return m_store; }
    void setStore(WorkbenchStore* store);

    bool visible() const;
    bool hasSamples() const;
    bool offersChoice() const;
    QStringList options() const;
    int currentIndex() const;
    QString readTime() const;
    QStringList overLimitLines() const;

    // The picker's label of one sample.
    QString sampleLabel(const AgentHookQuotaObservation& sample) const;
    // A used percentage above 100 as shown, with 0 or 1 fraction digit in the current locale.
    static QString percentText(double value);

    // Chooses the option at `index`; 0 clears the choice.
    Q_INVOKABLE void choose(int index);

Q_SIGNALS:
    void storeChanged();
    void changed();

private:
    const WorkbenchState* state() const { return m_store ? &m_store->state() : nullptr; }
    std::optional<AgentHookQuotaObservation> shownSample() const;

    QPointer<WorkbenchStore> m_store;
};

} // namespace ferrolune
