#include "app/panel/PanelPartModel.h"

#include "app/design/AppearanceRoot.h"
#include "app/design/LuneTheme.h"
#include "core/localization/LuneLocalization.h"

namespace ferrolune {

PanelPartModel::PanelPartModel(QObject* parent) : QObject(parent)
{
    // Colours and texts are resolved when read: a new palette or language is a change even
    // with the same content.
    const auto restyle = [this] {
        refresh();
        Q_EMIT changed();
    };
    connect(&LuneTheme::shared(), &LuneTheme::paletteChanged, this, restyle);
    connect(&AppearanceRoot::shared(), &AppearanceRoot::appearanceChanged, this, restyle);
    connect(&LuneLocalization::shared(), &LuneLocalization::revisionChanged, this, restyle);
}

void PanelPartModel::setPanel(CompactPanelModel* panel)
{
    if (m_panel == panel)
        return;
    disconnect(m_connection);
    m_panel = panel;
    if (panel)
        m_connection = connect(panel, &CompactPanelModel::contentChanged, this, &PanelPartModel::refresh);
    Q_EMIT panelChanged();
    refresh();
}

void PanelPartModel::open() const
{
    if (m_panel)
        m_panel->requestOpen();
}

} // namespace ferrolune
