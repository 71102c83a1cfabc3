/*
 * Checks the translation of saved key codes and modifier masks into X11 keysyms and masks, and the
 * way back from keysym to key code. A table drives both directions, and one more check covers a
 * capital letter.
 */
#include "app/shell/LuneGlobalShortcut.h"

#include "platform/X11KeyGrab.h"

#include <gtest/gtest.h>

namespace ferrolune::luneGlobalShortcutTest {
namespace {

TEST(LuneGlobalShortcut, SavedKeysMapToX11KeysAndModifiers)
{
    struct Case
    {
        std::uint32_t key;
        std::uint32_t modifiers;
        std::optional<std::uint32_t> keysym;
        std::uint16_t x11Modifiers;
    };
    // The single-bit rows give 0x1000 for Control and 0x800 for Mod1, so 0x1800 asks for both. A
    // nullopt row expects no combination at all, and its x11Modifiers is not compared.
    const Case cases[] = {
        {49, 0x1800, ' ', X11KeyGrab::controlMask | X11KeyGrab::mod1Mask},
        {40, 0x300, 'k', X11KeyGrab::shiftMask | X11KeyGrab::mod4Mask},
        {122, 0x1000, 0xffbe, X11KeyGrab::controlMask},
        {126, 0x800, 0xff52, X11KeyGrab::mod1Mask},
        // A key outside the ANSI table, and a modifier bit other than the four.
        {52, 0x1000, std::nullopt, 0},
        {49, 0x1800 | 0x1, std::nullopt, 0},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.key);
        const auto combination = LuneGlobalShortcut::x11Combination(testCase.key, testCase.modifiers);
        ASSERT_EQ(combination.has_value(), testCase.keysym.has_value());
        if (!combination)
            continue;
        EXPECT_EQ(combination->keysym, *testCase.keysym);
        EXPECT_EQ(combination->modifiers, testCase.x11Modifiers);
        EXPECT_EQ(LuneGlobalShortcut::keyCode(combination->keysym), testCase.key);
    }
    // An upper-case keysym finds the same key as 'k' in the table.
    EXPECT_EQ(LuneGlobalShortcut::keyCode('K'), 40u);
}

} // namespace
} // namespace ferrolune::luneGlobalShortcutTest
