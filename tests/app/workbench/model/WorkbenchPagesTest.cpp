/*
 * Checks that an entry's view URL is built from its module, the dot becoming a slash, and stays
 * empty without module and view.
 */
#include "app/workbench/WorkbenchPages.h"

#include <gtest/gtest.h>

namespace ferrolune::test {
namespace {

using namespace Qt::StringLiterals;

TEST(WorkbenchPages, ViewUrlFollowsTheModule)
{
    const WorkbenchPageEntry usage{u"usage"_s, u"Ferrolune.Usage"_s, u"UsageView"_s, {}};
    EXPECT_EQ(usage.viewUrl(), QUrl(u"qrc:/qt/qml/Ferrolune/Usage/UsageView.qml"_s));
    EXPECT_TRUE((WorkbenchPageEntry{u"later"_s, {}, {}, {}}).viewUrl().isEmpty());
}

} // namespace
} // namespace ferrolune::test
