#include "hooksupport/Uuid.h"

#include <gtest/gtest.h>
#include <set>

namespace uuidTest {

using namespace ferrolune;

TEST(Uuid, ParsesOnlyTheHyphenatedForm)
{
    struct Case
    {
        const char* text;
        bool valid;
    };
    const Case cases[]{
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F", true},
        {"e621e1f8-c36c-495a-93fc-0c247a3e6e5f", true},
        {"e621E1F8-c36c-495A-93fc-0C247a3e6e5f", true},
        {"00000000-0000-0000-0000-000000000000", true},
        {"", false},
        {"E621E1F8C36C495A93FC0C247A3E6E5F", false},
        {"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}", false},
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5", false},
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5FF", false},
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5G", false},
        {"E621E1F8-C36C-495A-93FC0-C247A3E6E5F", false},
        {"E621E1F8 C36C 495A 93FC 0C247A3E6E5F", false},
        {" E621E1F8-C36C-495A-93FC-0C247A3E6E5", false},
        {"+621E1F8-C36C-495A-93FC-0C247A3E6E5F", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Uuid::isValid(c.text), c.valid) << c.text;
}

TEST(Uuid, TextIsCanonicalUpperCase)
{
    const auto parsed = Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->bytes()[0], 0xe6);
    EXPECT_EQ(parsed->bytes()[15], 0x5f);
    EXPECT_EQ(parsed->text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
}

TEST(Uuid, RandomIsVersionFourAndFresh)
{
    std::set<std::string> seen;
    for (int round = 0; round < 64; ++round) {
        const auto text = Uuid::random().text();
        ASSERT_EQ(Uuid::parse(text)->text(), text);
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(std::string_view("89AB").find(text[19]), std::string_view::npos) << text;
        EXPECT_TRUE(seen.insert(text).second) << text;
    }
}

} // namespace uuidTest
