#include "hooksupport/TestSeam.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace testSeamTest {

using namespace ferrolune;

namespace {

TestSeam<int(int)> seam;

int twice(int value)
{
    return value * 2;
}

int negated(int value)
{
    return -value;
}

int through(int value)
{
    const auto function = seam.get();
    return function != nullptr ? function(value) : value;
}

TEST(TestSeam, AScopeInstallsItsFunctionAndPutsBackThePreviousOne)
{
    EXPECT_EQ(through(3), 3);
    {
        const TestSeam<int(int)>::Scope outer(seam, &twice);
        EXPECT_EQ(through(3), 6);
        {
            const TestSeam<int(int)>::Scope inner(seam, &negated);
            EXPECT_EQ(through(3), -3);
        }
        EXPECT_EQ(through(3), 6);
    }
    EXPECT_EQ(through(3), 3);
}

// The seam is set while production code calls through it on other threads; every call must
// see no function or a whole one.
TEST(TestSeam, CallersOnOtherThreadsSeeNoFunctionOrAWholeOne)
{
    std::atomic<bool> done = false;
    std::atomic<int> wrong = 0;
    std::thread caller([&] {
        while (!done.load()) {
            const int result = through(5);
            if (result != 5 && result != 10 && result != -5)
                ++wrong;
        }
    });
    for (int round = 0; round < 20000; ++round) {
        const TestSeam<int(int)>::Scope scope(seam, round % 2 == 0 ? &twice : &negated);
    }
    done = true;
    caller.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(seam.get(), nullptr);
}

} // namespace

} // namespace testSeamTest
