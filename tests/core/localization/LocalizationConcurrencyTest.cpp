/*
 * Eight threads are released together against the translation tables and one fixture localization,
 * and what each of them saw is compared on the main thread afterwards. Each worker writes to its
 * own slot of a shared vector, so the results need no lock. The language is chosen before the
 * threads start and no worker changes it. Joining comes before comparing, which makes the workers'
 * writes visible to the checks.
 */
#include "LocalizationFixture.h"
#include "core/localization/LuneEnglishCatalog.h"
#include "core/localization/LuneReverseCatalog.h"

#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

namespace localizationConcurrencyTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

// Run as its own process (as ctest does), this is the first use of every once-built table.
TEST(LocalizationConcurrency, FirstUseFromManyThreadsBuildsEachTableOnce)
{
    constexpr int threadCount = 8;
    LocalizationFixture fixture;
    fixture.localization().setSelection(LuneLanguage::simplifiedChinese);

    struct Seen
    {
        const void* catalog = nullptr;
        const void* reverse = nullptr;
        const void* shared = nullptr;
        QString displayed;
        QString rendered;
    };
    std::vector<Seen> seen(threadCount);
    // The count must equal the number of threads: each waits for the last to arrive, so one thread
    // fewer would leave the rest blocked.
    std::latch start(threadCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // The vector has its full size before the threads start, so this reference stays
            // valid.
            auto& mine = seen[std::size_t(i)];
            mine.displayed = fixture.localization().display(u"Continue in Codex"_s);
            mine.rendered =
                fixture.localization().render({u"在 {0} 中继续"_s, {u"Codex"_s}}, LuneLanguage::english);
            mine.catalog = &LuneEnglishCatalog::values();
            mine.reverse = &LuneReverseCatalog::shared();
            mine.shared = &LuneLocalization::shared();
        });
    }
    for (auto& thread : threads)
        thread.join();

    for (const auto& mine : seen) {
        EXPECT_EQ(mine.displayed, u"在 Codex 中继续"_s);
        EXPECT_EQ(mine.rendered, u"Continue in Codex"_s);
        EXPECT_EQ(mine.catalog, seen.front().catalog);
        EXPECT_EQ(mine.reverse, seen.front().reverse);
        EXPECT_EQ(mine.shared, seen.front().shared);
    }
    EXPECT_EQ(LuneEnglishCatalog::values().size(), LuneEnglishCatalog::rows().size());
}

} // namespace

} // namespace localizationConcurrencyTest
