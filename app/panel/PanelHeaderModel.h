#pragma once

#include "app/panel/PanelHeader.h"
#include "app/panel/PanelPartModel.h"

namespace ferrolune {

// The header row for QML, in its opened or its preview form.
class PanelHeaderModel : public ferrolune::PanelPartModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool preview READ preview WRITE setPreview NOTIFY changed)
    Q_PROPERTY(bool showsBack READ showsBack NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(bool showsChip READ showsChip NOTIFY changed)
    Q_PROPERTY(QString chipProvider READ chipProvider NOTIFY changed)
    Q_PROPERTY(QString chipLabel READ chipLabel NOTIFY changed)
    Q_PROPERTY(QString chipValue READ chipValue NOTIFY changed)
    Q_PROPERTY(QString chipToolTip READ chipToolTip NOTIFY changed)

public:
    using PanelPartModel::PanelPartModel;

    bool preview() const { return m_preview; }
    void setPreview(bool preview);
    bool showsBack() const { return m_header.showsBack; }
    QString countText() const { return m_header.countText; }
    bool showsChip() const { return m_header.showsChip; }
    QString chipProvider() const { return m_header.chipProvider; }
    QString chipLabel() const { return m_header.chipLabel; }
    QString chipValue() const { return m_header.chipValue; }
    QString chipToolTip() const { return m_header.chipToolTip; }

    // Back from a task's detail to the page it was opened from.
    Q_INVOKABLE void back();
    // Opened: the panel's usage page. Preview: the workbench's usage page.
    Q_INVOKABLE void openQuota();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void collapse();

protected:
    void refresh() override;

private:
    bool m_preview = false;
    PanelHeader m_header;
};

} // namespace ferrolune
