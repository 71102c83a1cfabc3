#include "app/workbench/FerroluneWorkbenchStore.h"

#include "app/design/LuneAppSettings.h"
#include "app/store/FerroluneStore.h"
#include "app/workbench/WorkbenchParts.h"
#include "core/localization/LuneLocalization.h"

namespace ferrolune {

FerroluneWorkbenchStore::FerroluneWorkbenchStore(FerroluneStore& store, LuneAppSettings& settings,
                                                 QObject* parent)
    : WorkbenchStore(parent), m_store(store), m_settings(settings)
{
    connect(&m_settings, &LuneAppSettings::settingsDidChange, this, [this] { markStale(); });
    // The state's texts are made in the interface language as it is built: a switch builds and
    // publishes it at once, so every view changes language in the same turn.
    connect(&LuneLocalization::shared(), &LuneLocalization::languageDidChange, this, [this] {
        markStale();
        publish();
    });
    m_parts = workbenchParts({m_store, m_settings, *this, *this, m_popoutOpener});
    for (const std::unique_ptr<WorkbenchPart>& part : m_parts)
        serve(*part);
    // The store's one turn, which the panel follows too. Any change the store announces leaves
    // the state stale, whether a part follows it or not.
    connect(m_store.publishTurn(), &PublishTurn::requested, this, [this] { m_stale = true; });
    connect(m_store.publishTurn(), &PublishTurn::turned, this, &FerroluneWorkbenchStore::publish);
    m_state = build();
}

FerroluneWorkbenchStore::~FerroluneWorkbenchStore() = default;

WorkbenchState FerroluneWorkbenchStore::build() const
{
    const LuneUIConfiguration& configuration = m_settings.configuration();
    WorkbenchState state;
    state.settings = {
        .sessionLimit = configuration.sessionLimit,
        .messageLimit = configuration.messageLimit,
        .animations = configuration.animations,
        .clock = configuration.clock,
        .enabledFeatures = configuration.enabled,
        .finishedRetention = configuration.finishedRetention,
    };
    for (const std::unique_ptr<WorkbenchPart>& part : m_parts)
        part->build(state);
    return state;
}

void FerroluneWorkbenchStore::markStale()
{
    m_stale = true;
    m_store.publishTurn()->request(PublishTurn::Reach::workbench);
}

void FerroluneWorkbenchStore::rebuild() const
{
    if (!m_stale)
        return;
    m_stale = false;
    ++m_builds;
    WorkbenchState next = build();
    if (next == m_state)
        return;
    m_state = std::move(next);
    m_unannounced = true;
}

void FerroluneWorkbenchStore::publish()
{
    rebuild();
    if (!m_unannounced)
        return;
    m_unannounced = false;
    Q_EMIT stateChanged();
}

const WorkbenchState& FerroluneWorkbenchStore::state() const
{
    rebuild();
    return m_state;
}

Instant FerroluneWorkbenchStore::now() const
{
    return m_store.services().clock->now();
}

} // namespace ferrolune
