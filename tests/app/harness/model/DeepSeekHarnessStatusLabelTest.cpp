#include "app/harness/DeepSeekHarnessStatusLabel.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace ferrolune {
namespace {

TEST(DeepSeekHarnessStatusLabelTest, firstMatchingRuleWinsAndErrorsOnlyColourIt)
{
    using Input = DeepSeekHarnessStatusLabel::Input;
    struct Case
    {
        Input input;
        QString text;
    };
    // enabled, credentialBusy, paused, limited, connected, needsNewURL, hasError
    for (const Case& each : {
             Case{{false, true, false, false, false, false, false}, u"实时状态：正在恢复连接"_s},
             Case{{false, false, true, false, true, false, false}, u"实时状态：未连接"_s},
             Case{{true, false, true, false, true, false, false}, u"实时状态：已暂停"_s},
             Case{{true, false, false, true, true, false, true}, u"实时状态：读取受限"_s},
             Case{{true, false, false, false, true, false, true}, u"实时状态：已连接"_s},
             Case{{true, false, false, false, false, true, true}, u"实时状态：请更新启动网址"_s},
             Case{{true, false, false, false, false, false, true}, u"实时状态：自动重连中"_s},
             Case{{true, true, false, false, false, false, false}, u"实时状态：等待连接"_s},
         }) {
        EXPECT_EQ(DeepSeekHarnessStatusLabel::text(each.input), each.text);
        EXPECT_EQ(DeepSeekHarnessStatusLabel::warns(each.input), each.input.hasError)
            << each.text.toStdString();
    }
}

} // namespace
} // namespace ferrolune
