/*
 * Checks which reported model values become a CodexModelConfiguration and that an accepted one is
 * stored unaltered with its read time. A parameterized table sends JSON values through make, and a
 * separate test covers a missing value, the QString overload and equality.
 */
#include "core/codex/CodexModelConfiguration.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ferrolune::codexModelConfigurationTest {
namespace {

struct ModelCase
{
    // Becomes the suffix of the generated test name, so it has to be unique in the table and made
    // of ASCII letters and digits.
    const char* name;
    nlohmann::json value;
    bool accepted;
};

class CodexModelConfigurationTable : public testing::TestWithParam<ModelCase>
{};

TEST_P(CodexModelConfigurationTable, acceptsOnlyShortPrintableTexts)
{
    const ModelCase& testCase = GetParam();
    const auto configuration = CodexModelConfiguration::make(&testCase.value, 42);
    // ASSERT ends the test on a mismatch, so the block below never dereferences an empty result.
    ASSERT_EQ(configuration.has_value(), testCase.accepted);
    if (testCase.accepted) {
        // Kept exactly as received, surrounding spaces included.
        EXPECT_EQ(configuration->model.toStdString(), testCase.value.get<std::string>());
        EXPECT_EQ(configuration->readAt, 42);
    }
}

// 128 user-perceived characters, each "e" with a combining acute accent (two scalars).
std::string combiningText(int count)
{
    std::string text;
    for (int index = 0; index < count; ++index)
        text += "e\u0301";
    return text;
}

std::string caseName(const testing::TestParamInfo<ModelCase>& info)
{
    return info.param.name;
}

// The length limit counts graphemes: 128 combined characters pass although they are 256 scalars
// and 384 bytes in UTF-8, and 129 fail.
INSTANTIATE_TEST_SUITE_P(Values, CodexModelConfigurationTable,
                         testing::Values(ModelCase{"plain", "gpt-5-codex", true},
                                         ModelCase{"chars128", std::string(128, 'm'), true},
                                         ModelCase{"chars129", std::string(129, 'm'), false},
                                         ModelCase{"graphemes128", combiningText(128), true},
                                         ModelCase{"graphemes129", combiningText(129), false},
                                         ModelCase{"trailingLineFeed", "gpt-5\n", false},
                                         ModelCase{"tab", "gpt\t5", false},
                                         ModelCase{"leadingSpaceKept", " gpt-5", true},
                                         ModelCase{"zeroWidthJoiner", "gpt\u200d5", false},
                                         ModelCase{"softHyphen", "gpt\u00ad5", false},
                                         ModelCase{"number", 5, false}, ModelCase{"null", nullptr, false},
                                         ModelCase{"blank", "   ", false}, ModelCase{"empty", "", false}),
                         caseName);

TEST(CodexModelConfigurationTest, absentValueAndTextOverload)
{
    // A null pointer stands for a value that was not there at all, whereas the table's "null" row
    // points at a JSON null. Both give nothing.
    EXPECT_FALSE(CodexModelConfiguration::make(nullptr, 1).has_value());
    EXPECT_EQ(CodexModelConfiguration::make(QStringLiteral(" o3 "), 7),
              (CodexModelConfiguration{QStringLiteral(" o3 "), 7}));
    // The read time takes part in equality, so the same model read at 7 and at 8 differs.
    EXPECT_NE(CodexModelConfiguration::make(QStringLiteral("o3"), 7),
              CodexModelConfiguration::make(QStringLiteral("o3"), 8));
}

} // namespace
} // namespace ferrolune::codexModelConfigurationTest
