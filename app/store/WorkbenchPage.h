#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace ferrolune {

// The workbench's main pages; the raw values are also their localization keys.
enum class WorkbenchPage
{
    sessions,
    usage,
    board,
    continuity
};

// The utility pages shown instead of a main page.
enum class WorkbenchUtilityPage
{
    connections,
    gettingStarted
};

// The usage page's tabs.
enum class UsageTab
{
    quota,
    trend
};

// "对话", "用量", "看板", "接着做".
QString rawValue(WorkbenchPage page);
// Exactly the four raw values; nothing for any other text.
std::optional<WorkbenchPage> workbenchPage(const QString& rawValue);
// All cases in declaration order.
const QList<WorkbenchPage>& allWorkbenchPages();

} // namespace ferrolune
