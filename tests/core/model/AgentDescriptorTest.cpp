#include "core/hooks/AgentHookProviderMapping.h"
#include "core/installations/AgentInstallationScanner.h"
#include "core/localization/LuneLocalization.h"
#include "core/model/AgentCatalog.h"
#include "core/sessions/LocalSessionDirectoryReader.h"
#include "core/sessions/common/AgentIntegration.h"
#include "core/sessions/common/LocalDirectoryError.h"
#include "core/sessions/common/LocalDirectoryRoots.h"
#include "tests/core/json/QStringPrinter.h"
#include "testsupport/TemporaryDirectory.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

namespace agentDescriptorTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

using Reader = AgentDescriptor::Reader;
using Quota = AgentDescriptor::Quota;
using LiveStatus = AgentDescriptor::LiveStatus;

std::string idOf(const AgentDescriptor& descriptor)
{
    return descriptor.id().toStdString();
}

// A relative path that stays below its base.
bool staysBelow(const QString& relative)
{
    return !relative.startsWith(u'/') && !relative.split(u'/').contains(u".."_s);
}

// Whether the English catalog holds a text of its own for `chinese`.
bool translated(const QString& chinese)
{
    return LuneLocalization::shared().render({chinese}, LuneLanguage::english) != chinese;
}

TEST(AgentDescriptorTest, EveryCatalogAgentIsDescribedWhole)
{
    QSet<QString> ids;
    QSet<AgentHookProvider> hooks;
    QSet<int> orders;
    QSet<int> directoryOrders;
    for (const AgentDescriptor& agent : AgentCatalog::all()) {
        SCOPED_TRACE(idOf(agent));
        EXPECT_FALSE(agent.id().isEmpty());
        EXPECT_FALSE(ids.contains(agent.id()));
        ids.insert(agent.id());
        EXPECT_FALSE(agent.displayName.isEmpty());
        // A name outside Latin letters is in the source language and needs its English.
        if (std::any_of(agent.displayName.cbegin(), agent.displayName.cend(),
                        [](QChar c) { return c.unicode() >= 0x80; })) {
            EXPECT_TRUE(translated(agent.displayName)) << agent.displayName.toStdString();
        }
        // Each agent has its own place in the fixed order, and a directory agent in the
        // directory order; a directory agent alone names the reader family that reads it.
        EXPECT_TRUE(agent.order >= 0 && agent.order < AgentCatalog::all().size()) << agent.order;
        EXPECT_FALSE(orders.contains(agent.order));
        orders.insert(agent.order);
        const bool directory = agent.reader == Reader::sessionDirectory;
        EXPECT_EQ(agent.sessionFamily != AgentDescriptor::SessionFamily::none, directory);
        EXPECT_EQ(agent.directoryOrder >= 0, directory);
        if (directory) {
            EXPECT_FALSE(directoryOrders.contains(agent.directoryOrder));
            directoryOrders.insert(agent.directoryOrder);
        }
        EXPECT_TRUE(AgentProvider::allCases().contains(agent.provider));
        EXPECT_EQ(AgentCatalog::descriptor(agent.provider), agent);
        EXPECT_TRUE(agent.importFormats.contains(ConversationImportFormat::portableJSON));
        EXPECT_TRUE(translated(agent.capability)) << agent.capability.toStdString();
        for (const QString& feature : agent.cardFeatures)
            EXPECT_TRUE(translated(feature)) << feature.toStdString();

        // An agent that is read keeps data Ferrolune can find; one that is not carries no
        // connection of any kind.
        const bool connected = agent.supportsConnection();
        EXPECT_EQ(!agent.dataRoots.defaults.isEmpty(), connected);
        if (!connected) {
            EXPECT_EQ(agent.hook, std::nullopt);
            EXPECT_EQ(agent.quota, Quota::none);
            EXPECT_EQ(agent.liveStatus, LiveStatus::none);
        }
        // The agents read by their own client have a card of their own and report their status.
        const bool ownClient = agent.reader == Reader::codex || agent.reader == Reader::workBuddy;
        EXPECT_EQ(!agent.cardFeatures.isEmpty(), ownClient);
        EXPECT_EQ(agent.liveStatus == LiveStatus::reader, ownClient);
        EXPECT_EQ(agent.quota == Quota::codexAccount, agent.reader == Reader::codex);
        EXPECT_EQ(agent.quota == Quota::harnessBalance, agent.liveStatus == LiveStatus::harnessService);
        if (agent.quota == Quota::officialHook) {
            EXPECT_NE(agent.hook, std::nullopt);
        }

        // The hook a descriptor names is the one the hook relay maps to this agent, and its row
        // says where the hook is configured and what its card tells; an agent without one has
        // no hook facts.
        EXPECT_EQ(agent.hook, agentHookProvider(agent.provider));
        const AgentHookSupport& support = agent.hookSupport;
        if (agent.hook) {
            EXPECT_FALSE(hooks.contains(*agent.hook));
            hooks.insert(*agent.hook);
            EXPECT_EQ(&AgentCatalog::hooked(*agent.hook), AgentCatalog::find(agent.provider));
            EXPECT_TRUE(staysBelow(QString::fromStdString(support.directory))) << support.directory;
            EXPECT_FALSE(support.directory.empty());
            EXPECT_FALSE(support.configurationFile.empty());
            EXPECT_EQ(support.configurationFile.find('/'), std::string::npos) << support.configurationFile;
            EXPECT_TRUE(translated(support.capability)) << support.capability.toStdString();
            for (const std::string& managed : support.managedFiles)
                EXPECT_TRUE(staysBelow(QString::fromStdString(managed)) && !managed.empty()) << managed;
        } else {
            EXPECT_EQ(support, AgentHookSupport{});
        }

        const AgentDataRoots& roots = agent.dataRoots;
        for (const QString& relative : roots.defaults + QStringList{roots.defaultBase})
            EXPECT_TRUE(staysBelow(relative)) << relative.toStdString();
        EXPECT_FALSE(roots.sandboxUsesLastRoot && roots.defaults.size() < 2);
        EXPECT_FALSE(roots.trimsOverride && roots.overrideVariables.isEmpty());

        const AgentVersionSources& sources = agent.versionSources;
        EXPECT_EQ(sources.codexResolver, agent.reader == Reader::codex);
        // A session-directory agent is found by its command or its application.
        if (agent.reader == Reader::sessionDirectory) {
            EXPECT_FALSE(sources.isEmpty());
        }
        // Packages, own directories, version links and a required package all qualify commands.
        if (!sources.packages.isEmpty() || !sources.commandDirectories.isEmpty() ||
            !sources.nativeVersionsDirectory.isEmpty() || !sources.requiredPackage.isEmpty()) {
            EXPECT_FALSE(sources.commands.isEmpty());
        }
        for (const QString& relative :
             sources.commandDirectories + QStringList{sources.nativeVersionsDirectory})
            EXPECT_TRUE(staysBelow(relative)) << relative.toStdString();
        if (!sources.requiredPackage.isEmpty()) {
            EXPECT_TRUE(
                std::any_of(sources.packages.cbegin(), sources.packages.cend(),
                            [&](const auto& package) { return package.name == sources.requiredPackage; }));
        }
    }
    for (const AgentHookProvider hook : allCases<AgentHookProvider>())
        EXPECT_TRUE(hooks.contains(hook)) << rawValue(hook);
}

// The facts the application branches on, for each agent that differs from the defaults; every
// other agent, the unknown one included, has the standard card, nothing to open, Codex as its
// source application and no explanation of its own.
TEST(AgentDescriptorTest, ApplicationFactsFollowTheTable)
{
    using Card = AgentDescriptor::Card;
    using Opening = AgentDescriptor::Opening;
    using Source = AgentDescriptor::SourceApplication;
    struct Facts
    {
        Card card = Card::standard;
        Opening opening = Opening::none;
        Source source = Source::codex;
        bool quotaFollowsDirectory = false;
        bool explained = false;
        QString searchAlias{};
    };
    const QHash<QString, Facts> table{
        {u"codex"_s, {.opening = Opening::codexApplication}},
        {u"claude"_s, {.explained = true}},
        {u"kimi-code"_s,
         {.opening = Opening::kimiCodeConsole, .quotaFollowsDirectory = true, .explained = true}},
        {u"workbuddy"_s,
         {.opening = Opening::workBuddyApplication,
          .source = Source::workBuddy,
          .explained = true,
          .searchAlias = u"工作伙伴腾讯workbuddy"_s}},
        {u"deepseek-harness"_s, {.card = Card::harness, .source = Source::harnessWeb}},
        {u"cursor"_s, {.explained = true}},
        {u"gemini-cli"_s, {.explained = true}},
        {u"doubao-work"_s,
         {.card = Card::applicationEntry,
          .source = Source::doubaoWork,
          .searchAlias = u"豆包工作doubaoworkdoubao-work"_s}},
    };
    QList<AgentDescriptor> agents = AgentCatalog::all();
    agents.append(AgentCatalog::descriptor(AgentProvider(u"future-agent"_s)));
    for (const AgentDescriptor& agent : agents) {
        SCOPED_TRACE(idOf(agent));
        const Facts facts = table.value(agent.id());
        EXPECT_EQ(agent.card, facts.card);
        EXPECT_EQ(agent.opening, facts.opening);
        EXPECT_EQ(agent.sourceApplication, facts.source);
        EXPECT_EQ(agent.quotaFollowsDirectory, facts.quotaFollowsDirectory);
        EXPECT_EQ(!agent.explanation.isEmpty(), facts.explained);
        EXPECT_EQ(agent.searchAlias, facts.searchAlias);
        if (facts.explained) {
            EXPECT_TRUE(translated(agent.explanation)) << agent.explanation.toStdString();
        }
        // The facts agree with the reader, quota and live status they go with.
        EXPECT_EQ(agent.card == Card::harness, agent.liveStatus == LiveStatus::harnessService);
        if (agent.quotaFollowsDirectory) {
            EXPECT_EQ(agent.reader, Reader::sessionDirectory);
            EXPECT_EQ(agent.quota, Quota::accountUsage);
        }
        EXPECT_EQ(agent.opening == Opening::codexApplication, agent.reader == Reader::codex);
        EXPECT_EQ(agent.opening == Opening::workBuddyApplication, agent.reader == Reader::workBuddy);
    }
    for (const QString& id : table.keys())
        EXPECT_TRUE(AgentProvider::allCases().contains(AgentProvider(id))) << id.toStdString();
}

TEST(AgentDescriptorTest, UnknownAgentOffersNothingButImport)
{
    const AgentDescriptor unknown = AgentCatalog::descriptor(AgentProvider(u"future-agent"_s));
    EXPECT_EQ(unknown.provider, AgentProvider(u"future-agent"_s));
    EXPECT_FALSE(unknown.supportsConnection());
    EXPECT_TRUE(unknown.dataRoots.isEmpty());
    EXPECT_EQ(unknown.capability, AgentCatalog::descriptor(AgentProvider::windsurf).capability);
}

// The session-directory readers and the installation scanner follow the descriptors' readers and
// data roots; AgentIntegrationTest spells out each agent's roots and the directory agents.
TEST(AgentDescriptorTest, ReadersAndScannerUseTheDescribedRoots)
{
    const test::TemporaryDirectory home;
    const QString homePath = QString::fromStdString(home.path());
    const AgentIntegration::Environment environment;

    // The agents whose sessions Ferrolune reads, by their own files or their own client.
    const QSet<QString> connectable{u"codex"_s,     u"claude"_s,     u"kimi-code"_s, u"qwen-code"_s,
                                    u"workbuddy"_s, u"codebuddy"_s,  u"qoder"_s,     u"deepseek-harness"_s,
                                    u"cursor"_s,    u"gemini-cli"_s, u"opencode"_s};
    const LocalDirectoryRoots readerRoots(homePath, environment);
    const LocalSessionDirectoryReader reader(homePath, environment, 10);
    for (const AgentDescriptor& agent : AgentCatalog::all()) {
        SCOPED_TRACE(idOf(agent));
        const QStringList roots = AgentIntegration::dataRoots(agent.provider, homePath, environment);
        for (const QString& root : roots) {
            EXPECT_TRUE(root.startsWith(homePath + u'/')) << root.toStdString();
            EXPECT_TRUE(QDir().mkpath(root));
        }
        EXPECT_EQ(readerRoots.dataRoots(agent.provider), roots);
        EXPECT_EQ(AgentIntegration::supportsConnection(agent.provider), connectable.contains(agent.id()));
        const bool directory = agent.reader == Reader::sessionDirectory;
        // Every directory agent has a reader of its family; the others are refused.
        std::optional<LocalDirectoryError::Case> refusal;
        try {
            reader.read(agent.provider, 0);
        } catch (const LocalDirectoryError& error) {
            refusal = error.reason();
        }
        EXPECT_EQ(refusal == LocalDirectoryError::Case::unsupportedFormat, !directory);
    }

    const AgentInstallationScanner scanner(homePath, QStringList{}, QStringList{}, environment);
    for (const AgentInstallation& installation : scanner.scan()) {
        SCOPED_TRACE(installation.provider.rawValue().toStdString());
        EXPECT_EQ(installation.dataFound,
                  AgentCatalog::descriptor(installation.provider).supportsConnection());
    }
}

} // namespace

} // namespace agentDescriptorTest
