#pragma once

#include "app/panel/HoverPreview.h"
#include "app/panel/HoverPreviewRow.h"
#include "app/panel/PanelPartModel.h"

namespace ferrolune {

// The preview card and the runtime recovery row for QML.
class HoverPreviewModel : public ferrolune::PanelPartModel
{
    Q_OBJECT
    QML_ELEMENT
    // "providers", "task" or "idle".
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QList<ferrolune::HoverPreviewRow> rows READ rows NOTIFY changed)
    Q_PROPERTY(QString taskID READ taskID NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString quotaTitle READ quotaTitle NOTIFY changed)
    Q_PROPERTY(bool needsAttention READ needsAttention NOTIFY changed)
    Q_PROPERTY(QString runtimeStatusText READ runtimeStatusText NOTIFY changed)

public:
    using PanelPartModel::PanelPartModel;

    QString kind() const;
    QList<HoverPreviewRow> rows() const;
    QString taskID() const { return m_preview.taskID; }
    QString statusText() const { return m_preview.statusText; }
    QString quotaTitle() const { return m_preview.quotaTitle; }
    bool needsAttention() const { return m_needsAttention; }
    QString runtimeStatusText() const { return m_runtimeStatus; }

    // The card was clicked: open the panel.
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void recover();

protected:
    void refresh() override;

private:
    HoverPreview m_preview;
    bool m_needsAttention = false;
    QString m_runtimeStatus;
};

} // namespace ferrolune
