#include "core/notifications/LuneNotificationRepository.h"

#include "core/notifications/LuneNotificationStorageError.h"
#include "tests/core/storage/StorageTestSupport.h"
#include "tests/testsupport/Unprivileged.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrolune {
inline void PrintTo(LuneNotificationStorageError::Case kind, std::ostream* out)
{
    *out << LuneNotificationStorageError(kind).what();
}
} // namespace ferrolune

namespace luneNotificationRepositoryTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;
using Case = LuneNotificationStorageError::Case;

namespace {

std::optional<Case> failure(const std::function<void()>& body)
{
    try {
        body();
    } catch (const LuneNotificationStorageError& error) {
        return error.reason();
    }
    return std::nullopt;
}

const std::string validPreferences =
    R"({"enabled":true,"completed":true,"needsAttention":false,"continuityDue":true,"sound":true,)"
    R"("quietEnabled":true,"quietStartMinute":60,"quietEndMinute":120})";

LuneNotificationLedger ledgerOf(qsizetype entries)
{
    LuneNotificationLedger ledger;
    ledger.hasBaseline = true;
    ledger.consumed.reserve(entries);
    for (qsizetype index = 0; index < entries; ++index)
        ledger.consumed.insert(
            u"ferrolune.notification.%1"_s.arg(static_cast<qlonglong>(index), 64, 10, QChar(u'0')),
            740000000.5);
    return ledger;
}

class LuneNotificationRepositoryTest : public ::testing::Test
{
protected:
    std::string preferencesPath() const { return dir.file("system-notification-preferences.json"); }
    std::string ledgerPath() const { return dir.file("system-notification-ledger.json"); }

    TemporaryDirectory dir;
    LuneNotificationRepository repository{qpath(dir.path())};
};

TEST_F(LuneNotificationRepositoryTest, NoFilesGiveDefaultsWithoutWriting)
{
    const auto [preferences, ledger] = repository.load();
    EXPECT_EQ(preferences, LuneNotificationPreferences());
    EXPECT_EQ(ledger, LuneNotificationLedger());
    EXPECT_TRUE(directoryEntries(dir.path()).empty());

    repository.savePreferences(preferences);
    EXPECT_EQ(
        readFile(preferencesPath()),
        R"({"completed":true,"continuityDue":true,"enabled":false,"needsAttention":true,"quietEnabled":true,)"
        R"("quietEndMinute":540,"quietStartMinute":1320,"sound":true})");
}

TEST_F(LuneNotificationRepositoryTest, ReadsBothFiles)
{
    writeFile(preferencesPath(), validPreferences);
    writeFile(ledgerPath(), R"({"schemaVersion":1,"hasBaseline":true,"consumed":{"k":1.5}})");
    const auto [preferences, ledger] = repository.load();
    EXPECT_TRUE(preferences.enabled);
    EXPECT_FALSE(preferences.needsAttention);
    EXPECT_EQ(preferences.quietEndMinute, 120);
    EXPECT_TRUE(ledger.hasBaseline);
    EXPECT_FALSE(ledger.observationStartedAt.has_value());
    EXPECT_EQ(ledger.consumed.value(u"k"_s), 1.5);
}

TEST_F(LuneNotificationRepositoryTest, RefusesUnreadableFilesAndKeepsThem)
{
    std::string manyEntries = R"({"schemaVersion":1,"hasBaseline":true,"consumed":{)";
    for (int index = 0; index <= 10000; ++index)
        manyEntries += (index ? ",\"k" : "\"k") + std::to_string(index) + "\":1";
    manyEntries += "}}";
    struct Bad
    {
        const char* name;
        std::string preferences;
        std::string ledger;
        Case expected;
    };
    const Bad cases[] = {
        {"no sound",
         R"({"enabled":true,"completed":true,"needsAttention":true,"continuityDue":true,)"
         R"("quietEnabled":true,"quietStartMinute":1,"quietEndMinute":2})",
         "", Case::invalid},
        {"end 1440",
         R"({"enabled":true,"completed":true,"needsAttention":true,"continuityDue":true,"sound":true,)"
         R"("quietEnabled":true,"quietStartMinute":1,"quietEndMinute":1440})",
         "", Case::invalid},
        {"start -1",
         R"({"enabled":true,"completed":true,"needsAttention":true,"continuityDue":true,"sound":true,)"
         R"("quietEnabled":true,"quietStartMinute":-1,"quietEndMinute":1})",
         "", Case::invalid},
        {"schema 2", validPreferences, R"({"schemaVersion":2,"hasBaseline":true,"consumed":{}})",
         Case::invalid},
        {"10001 entries", validPreferences, manyEntries, Case::full},
        {"not json", validPreferences, "{", Case::invalid},
    };
    for (const Bad& c : cases) {
        TemporaryDirectory fresh;
        const std::string preferencesFile = fresh.file("system-notification-preferences.json");
        const std::string ledgerFile = fresh.file("system-notification-ledger.json");
        writeFile(preferencesFile, c.preferences);
        if (!c.ledger.empty())
            writeFile(ledgerFile, c.ledger);
        LuneNotificationRepository bad(qpath(fresh.path()));
        EXPECT_EQ(failure([&] { bad.load(); }), c.expected) << c.name;
        EXPECT_EQ(failure([&] { bad.savePreferences(LuneNotificationPreferences()); }), Case::invalid)
            << c.name;
        EXPECT_EQ(failure([&] { bad.saveLedger(LuneNotificationLedger()); }), Case::invalid) << c.name;
        EXPECT_EQ(readFile(preferencesFile), c.preferences) << c.name;
        if (!c.ledger.empty()) {
            EXPECT_EQ(readFile(ledgerFile), c.ledger) << c.name;
        }
    }
}

TEST_F(LuneNotificationRepositoryTest, ALinkedLedgerIsRefused)
{
    writeFile(dir.file("elsewhere.json"), R"({"schemaVersion":1,"hasBaseline":false,"consumed":{}})");
    ASSERT_EQ(symlink(dir.file("elsewhere.json").c_str(), ledgerPath().c_str()), 0);
    EXPECT_EQ(failure([&] { repository.load(); }), Case::invalid);
}

TEST_F(LuneNotificationRepositoryTest, SavesNothingBeforeALoad)
{
    EXPECT_EQ(failure([&] { repository.savePreferences(LuneNotificationPreferences()); }), Case::invalid);
    EXPECT_EQ(failure([&] { repository.saveLedger(LuneNotificationLedger()); }), Case::invalid);
    EXPECT_TRUE(directoryEntries(dir.path()).empty());
}

TEST_F(LuneNotificationRepositoryTest, TheLedgerHoldsTenThousandKeys)
{
    repository.load();
    repository.saveLedger(ledgerOf(10000));
    EXPECT_EQ(failure([&] { repository.saveLedger(ledgerOf(10001)); }), Case::full);
    EXPECT_EQ(repository.load().second, ledgerOf(10000));

    LuneNotificationLedger notAMoment = ledgerOf(1);
    notAMoment.observationStartedAt = NAN;
    EXPECT_EQ(failure([&] { repository.saveLedger(notAMoment); }), Case::invalid);
}

TEST_F(LuneNotificationRepositoryTest, AnOutsideRewriteBlocksSavesUntilReload)
{
    repository.load();
    repository.saveLedger(ledgerOf(1));
    const std::string saved = readFile(ledgerPath());
    writeFile(ledgerPath(), saved + " ");
    EXPECT_EQ(failure([&] { repository.saveLedger(ledgerOf(2)); }), Case::changed);
    EXPECT_EQ(readFile(ledgerPath()), saved + " ");

    EXPECT_EQ(repository.load().second, ledgerOf(1));
    repository.saveLedger(ledgerOf(2));
    EXPECT_EQ(repository.load().second, ledgerOf(2));
}

TEST_F(LuneNotificationRepositoryTest, AnUnwritableDirectoryIsUnavailable)
{
    handToUnprivileged(dir.path());
    runUnprivileged([this] {
        repository.load();
        ASSERT_EQ(chmod(dir.path().c_str(), 0500), 0);
        EXPECT_EQ(failure([&] { repository.savePreferences(LuneNotificationPreferences()); }),
                  Case::unavailable);
        chmod(dir.path().c_str(), 0700);
    });
}

} // namespace

} // namespace luneNotificationRepositoryTest
