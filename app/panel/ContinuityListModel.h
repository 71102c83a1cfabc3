#pragma once

#include "app/panel/ContinuityList.h"
#include "app/panel/PanelContinuityRow.h"
#include "app/panel/PanelPartModel.h"

namespace ferrolune {

// The continuity page of the opened panel for QML.
class ContinuityListModel : public ferrolune::PanelPartModel
{
    Q_OBJECT
    QML_ELEMENT
    // "none", "storageError" or "empty".
    Q_PROPERTY(QString header READ header NOTIFY changed)
    Q_PROPERTY(QList<ferrolune::PanelContinuityRow> rows READ rows NOTIFY changed)
    // Empty without a footer link.
    Q_PROPERTY(QString footerText READ footerText NOTIFY changed)

public:
    using PanelPartModel::PanelPartModel;

    QString header() const;
    QList<PanelContinuityRow> rows() const;
    QString footerText() const { return m_list.footerText; }
    const ContinuityList& list() const { return m_list; }

    // The storage-error and the empty block's button.
    Q_INVOKABLE void openContinuityPage();
    Q_INVOKABLE void openRow(const QString& id, bool isRecord);
    Q_INVOKABLE void openFooter();

protected:
    void refresh() override;

private:
    ContinuityList m_list;
};

} // namespace ferrolune
