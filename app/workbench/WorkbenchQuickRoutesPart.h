#pragma once

#include "app/workbench/QuickRoutesIntents.h"
#include "app/workbench/WorkbenchPart.h"

namespace ferrolune {

// The quick routes page's part: the page reads its own service, so it adds nothing to the state.
class WorkbenchQuickRoutesPart final : public WorkbenchPart, public QuickRoutesIntents
{
public:
    using WorkbenchPart::WorkbenchPart;

    void build(WorkbenchState&) const override {}

    QCoro::Task<std::optional<QString>> openUrl(const QUrl& url) override { return openAddress(url); }
    void copyText(const QString& text) override { copyToClipboard(text); }
};

} // namespace ferrolune
