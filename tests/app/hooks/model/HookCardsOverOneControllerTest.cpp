// Several agents' hook cards over one real controller, through the real store and workbench:
// what one agent's change leaves (its backup, its refusal, its failure) shows on its own card only.
#include "HookBundle.h"
#include "app/design/LuneAppSettings.h"
#include "app/hooks/OfficialHookCardModel.h"
#include "app/workbench/FerroluneWorkbenchStore.h"
#include "tests/core/model/SharedLanguage.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/InertServices.h"
#include "testsupport/store/StoreOverFakes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace hookCardsOverOneControllerTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;
using Provider = AgentHookProvider;

namespace {

const QString managedMessage = u"此 Agent 的配置由组织管理，暂不修改。"_s;
const QString refusal = u"没有可以打开此文件夹的应用。"_s;

class HookCardsOverOneController : public ::testing::Test
{
protected:
    HookCardsOverOneController() : m_language(LuneLanguage::simplifiedChinese)
    {
        auto controller = std::make_unique<OfficialHookController>(m_bundle.location(), false);
        m_hooks = controller.get();
        m_fakes.services().officialHookController = std::move(controller);
        auto opener = std::make_unique<RecordingUrlOpener>();
        m_opener = opener.get();
        m_opener->refusal = refusal;
        m_fakes.services().urlOpener = std::move(opener);
        m_workbench = std::make_unique<FerroluneWorkbenchStore>(m_fakes.build(), m_settings);
        for (const Provider provider : allCases<Provider>()) {
            auto& card = m_cards[provider];
            card = std::make_unique<OfficialHookCardModel>();
            card->setStore(m_workbench.get());
            card->setProvider(QString::fromLatin1(rawValue(provider)));
        }
    }

    OfficialHookCardModel& card(Provider provider) { return *m_cards.at(provider); }

    // Waits until `done` holds of what the cards show.
    template <typename Done> bool shows(Provider provider, Done done)
    {
        return waitUntil(&card(provider), &OfficialHookCardModel::changed, done);
    }

    // The user previews the provider's hooks over a settings file of its own and confirms with
    // consent (Claude Code and Qwen Code only: the backup holds that file).
    void enableThroughTheCard(Provider provider)
    {
        const std::string directory =
            m_bundle.testHome() + (provider == Provider::claude ? "/.claude" : "/.qwen");
        ::mkdir(m_bundle.testHome().c_str(), 0700);
        ::mkdir(directory.c_str(), 0700);
        writeFile(directory + "/settings.json", "{\"model\": \"opus\"}\n");
        OfficialHookCardModel& shown = card(provider);
        shown.requestPreview();
        ASSERT_TRUE(shows(provider, [&] { return shown.showingPreview() && !shown.busy(); }))
            << m_hooks->error(provider).value_or(QString()).toStdString();
        shown.setBackupConsent(true);
        shown.confirm();
        ASSERT_TRUE(shows(provider, [&] { return shown.enabled() && !shown.busy(); }))
            << m_hooks->error(provider).value_or(QString()).toStdString();
    }

    HookBundle m_bundle;
    TemporaryDirectory m_data;
    SharedLanguage m_language;
    StoreOverFakes m_fakes{QString::fromStdString(m_data.file("data"))};
    LuneAppSettings m_settings{nullptr};
    OfficialHookController* m_hooks = nullptr;
    RecordingUrlOpener* m_opener = nullptr;
    std::unique_ptr<FerroluneWorkbenchStore> m_workbench;
    std::map<Provider, std::unique_ptr<OfficialHookCardModel>> m_cards;
};

TEST_F(HookCardsOverOneController, EachCardShowsOnlyItsOwnAgentsBackupRefusalAndError)
{
    // Qwen Code's configuration is managed by an organisation: its preview is refused.
    for (const char* directory : {"", "/etc", "/etc/qwen-code"})
        ::mkdir((m_bundle.testHome() + directory).c_str(), 0700);
    writeFile(m_bundle.testHome() + "/etc/qwen-code/settings.json", "{}\n");

    ASSERT_NO_FATAL_FAILURE(enableThroughTheCard(Provider::claude));
    OfficialHookCardModel& claude = card(Provider::claude);
    ASSERT_TRUE(claude.hasBackup());
    claude.openBackupFolder();
    ASSERT_TRUE(shows(Provider::claude, [&] { return !claude.backupRefusal().isEmpty(); }));
    ASSERT_EQ(m_opener->opened.size(), 1);
    const std::optional<QUrl> backup = m_hooks->lastBackupURL(Provider::claude);
    ASSERT_TRUE(backup);
    EXPECT_EQ(m_opener->opened.constFirst(),
              backup->adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash));

    OfficialHookCardModel& qwen = card(Provider::qwen);
    qwen.requestPreview();
    ASSERT_TRUE(shows(Provider::qwen, [&] { return !qwen.errorText().isEmpty() && !qwen.busy(); }));
    EXPECT_EQ(qwen.errorText(), managedMessage);

    // Claude Code's card keeps what is its own and shows nothing of Qwen Code's failure.
    EXPECT_TRUE(claude.hasBackup());
    EXPECT_EQ(claude.backupRefusal(), refusal);
    EXPECT_TRUE(claude.errorText().isEmpty());
    for (const Provider provider : allCases<Provider>()) {
        if (provider == Provider::claude)
            continue;
        SCOPED_TRACE(rawValue(provider));
        EXPECT_FALSE(card(provider).hasBackup());
        EXPECT_TRUE(card(provider).backupRefusal().isEmpty());
        EXPECT_EQ(card(provider).errorText(), provider == Provider::qwen ? managedMessage : QString());
    }

    // A cancelled preview of Claude Code leaves Qwen Code's failure on its card.
    claude.requestPreview();
    ASSERT_TRUE(shows(Provider::claude, [&] { return claude.showingPreview() && !claude.busy(); }));
    claude.cancel();
    ASSERT_TRUE(shows(Provider::claude, [&] { return !claude.showingPreview(); }));
    EXPECT_EQ(qwen.errorText(), managedMessage);
    EXPECT_TRUE(claude.errorText().isEmpty());
}

// The details sheet shows one card and hands it the agent the user opened next.
TEST_F(HookCardsOverOneController, ACardShownForAnotherAgentDropsTheFirstAgentsBackupAndRefusal)
{
    ASSERT_NO_FATAL_FAILURE(enableThroughTheCard(Provider::claude));
    OfficialHookCardModel sheet;
    sheet.setStore(m_workbench.get());
    sheet.setProvider(u"claude"_s);
    ASSERT_TRUE(sheet.hasBackup());
    sheet.openBackupFolder();
    ASSERT_TRUE(
        waitUntil(&sheet, &OfficialHookCardModel::changed, [&] { return !sheet.backupRefusal().isEmpty(); }));

    sheet.setProvider(u"kimi"_s);
    EXPECT_FALSE(sheet.hasBackup());
    EXPECT_TRUE(sheet.backupRefusal().isEmpty());
    EXPECT_TRUE(sheet.errorText().isEmpty());
    sheet.openBackupFolder();
    EXPECT_EQ(m_opener->opened.size(), 1);

    sheet.setProvider(u"claude"_s);
    EXPECT_EQ(sheet.backupRefusal(), refusal);
}

} // namespace

} // namespace hookCardsOverOneControllerTest
