// The usage page under Qt Quick Test over the fake workbench store, with screenshots.
#include "app/design/LuneAppearanceStore.h"
#include "core/localization/LuneLocalization.h"
#include "testsupport/BuildPaths.h"
#include "testsupport/workbench/FakeWorkbenchStore.h"

#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Ferrolune_UsagePlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_WorkbenchPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_DesignPlugin)

namespace ferrolune::usageQuickTest {
namespace {

using namespace Qt::StringLiterals;

// What the QML tests ask of C++: stores to show, the language, where PNGs go.
class UsageTestObjects final : public QObject
{
    Q_OBJECT

public:
    // Demo usage with a connected Kimi Code account that needs its sign-in renewed.
    Q_INVOKABLE ferrolune::FakeWorkbenchStore* demo()
    {
        auto* store = FakeWorkbenchStore::demo(800'000'000, this);
        AccountUsageState kimi;
        kimi.enabled = true;
        kimi.error = u"登录已过期，请在来源应用重新登录，再刷新额度。"_s;
        kimi.recovery = AccountUsageRecovery::kimiCodeLogin;
        store->next.page<UsageIntents>().accountUsageStates.insert(AgentProvider::kimiCode, kimi);
        store->publish();
        return store;
    }

    // Five agents connected, none of them with its quota, and no usage to show.
    Q_INVOKABLE ferrolune::FakeWorkbenchStore* connectedWithoutQuota()
    {
        auto* store = new FakeWorkbenchStore(this);
        store->next.page<UsageIntents>().connectedSources = {AgentProvider::claude, AgentProvider::geminiCLI,
                                                             AgentProvider::openCode, AgentProvider::qwenCode,
                                                             AgentProvider::cursor};
        store->publish();
        return store;
    }

    // A connected Codex whose token history is being read, with one account label in markup.
    Q_INVOKABLE ferrolune::FakeWorkbenchStore* scanning()
    {
        auto* store = new FakeWorkbenchStore(this);
        store->next.window.codexIsConnected = true;
        store->next.window.codexConnectionStatus = u"已连接"_s;
        store->next.page<UsageIntents>().localTokenHistory = true;
        UsageSnapshot codex;
        codex.provider = AgentProvider::codex;
        codex.accountLabel = u"<b>x</b>"_s;
        codex.updatedAt = store->clock;
        codex.dailyTokens = 1200;
        TokenUsageHistory history;
        history.isScanning = true;
        history.filesCompleted = 12;
        history.filesTotal = 40;
        for (int day = 6; day >= 0; --day)
            history.days.append({store->clock - day * 86400.0, 1000 * (7 - day), 300, 100});
        codex.tokenHistory = history;
        store->next.page<UsageIntents>().usage = {codex};
        store->publish();
        return store;
    }

    Q_INVOKABLE QStringList calls(ferrolune::FakeWorkbenchStore* store) const { return store->callLines(); }

    Q_INVOKABLE void setEnglish(bool english)
    {
        LuneLocalization::shared().setSelection(english ? LuneLanguage::english
                                                        : LuneLanguage::simplifiedChinese);
    }

    // "codex" (light) or "black" (dark).
    Q_INVOKABLE void setAppearance(const QString& appearance)
    {
        LuneAppearanceStore::shared().select(appearance);
    }

    Q_INVOKABLE QString screenshotPath(const QString& name) const
    {
        return QString::fromStdString(test::screenshotDirectory()) + u'/' + name + u".png"_s;
    }
};

class Setup final : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(u"qrc:/qt/qml"_s);
        // Only the tests hand QML objects this way; the application passes its own in.
        qmlRegisterSingletonInstance("Ferrolune.UsageTests", 1, 0, "TestObjects", &m_objects);
    }

private:
    UsageTestObjects m_objects;
};

} // namespace
} // namespace ferrolune::usageQuickTest

QUICK_TEST_MAIN_WITH_SETUP(usage_quick, ferrolune::usageQuickTest::Setup)

#include "UsageQuickTest.moc"
