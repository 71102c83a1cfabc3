/*
 * Maps each workbench page to its fixed text and back; the reverse lookup compares against the
 * forward mapping, so the texts are written in one place.
 */
#include "app/store/WorkbenchPage.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

QString rawValue(WorkbenchPage page)
{
    switch (page) {
    case WorkbenchPage::sessions:
        return u"对话"_s;
    case WorkbenchPage::usage:
        return u"用量"_s;
    case WorkbenchPage::board:
        return u"看板"_s;
    case WorkbenchPage::continuity:
        return u"接着做"_s;
    }
    return {};
}

std::optional<WorkbenchPage> workbenchPage(const QString& text)
{
    // A page missing from allWorkbenchPages cannot be found here, even if rawValue knows it.
    for (const WorkbenchPage page : allWorkbenchPages()) {
        if (rawValue(page) == text)
            return page;
    }
    return std::nullopt;
}

const QList<WorkbenchPage>& allWorkbenchPages()
{
    static const QList<WorkbenchPage> pages{WorkbenchPage::sessions, WorkbenchPage::usage,
                                            WorkbenchPage::board, WorkbenchPage::continuity};
    return pages;
}

} // namespace ferrolune
