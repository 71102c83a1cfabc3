#include "testsupport/store/CodexOverFake.h"

#include "app/store/CodexConnection.h"
#include "core/codex/activity/CodexActivityObserving.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QTest>

namespace ferrolune {

namespace {

// Stands where the session-log watcher stands: the store configures and stops it, the test reports.
class WatcherStandIn final : public CodexActivityObserving
{
public:
    explicit WatcherStandIn(std::shared_ptr<CodexOverFake::Watch> watch) : m_watch(std::move(watch)) {}
    void configure(QHash<QString, QString> sessions) override
    {
        m_watch->configured.append(std::move(sessions));
    }
    void stop() override
    {
        m_watch->stopped = true;
        m_watch->report = nullptr;
    }

private:
    std::shared_ptr<CodexOverFake::Watch> m_watch;
};

} // namespace

CodexOverFake::CodexOverFake(StoreOverFakes& fakes) : m_fakes(fakes), m_watch(std::make_shared<Watch>())
{
    StoreServices& services = fakes.services();
    services.codexExecutable = QString::fromStdString(test::FakeCodexScript::executable());
    services.environment = {{QStringLiteral("CODEX_HOME"), QString::fromStdString(m_codexHome.path())},
                            {QStringLiteral("HOME"), QString::fromStdString(m_home.path())}};
    services.codexActivityFactory = [watch = m_watch](StoreServices::ActivityCallback report) {
        watch->report = std::move(report);
        watch->stopped = false;
        return std::make_unique<WatcherStandIn>(watch);
    };
}

CodexOverFake::~CodexOverFake() = default;

QString CodexOverFake::sessionID(const std::string& uuid)
{
    return QStringLiteral("codex-live:") + QString::fromStdString(uuid);
}

bool CodexOverFake::connect(const std::vector<std::string>& uuids)
{
    nlohmann::json threads = nlohmann::json::array();
    for (const std::string& uuid : uuids)
        threads.push_back(
            {{"id", uuid}, {"updatedAt", 1700000000}, {"name", "Thread " + uuid}, {"preview", ""}});
    nlohmann::json answers;
    answers["account/read"] = nlohmann::json::array(
        {{{"result", {{"account", {{"type", "chatgpt"}, {"email", "someone@example.com"}}}}}}});
    answers["thread/list"] = nlohmann::json::array({{{"result", {{"data", threads}}}}});
    m_script.write({{"answers", answers}});

    CodexConnection& codex = *m_fakes.store().codexConnection();
    const auto idle = [&codex] { return !codex.codexIsRefreshing(); };
    if (!m_fakes.waitForCacheLoad() || !QTest::qWaitFor(idle, 10000))
        return false;
    codex.refreshCodex(true);
    if (!QTest::qWaitFor(idle, 10000))
        return false;
    StoreOverFakes::settle();
    return codex.codexIsConnected() && m_watch->report;
}

void CodexOverFake::report(QHash<QString, CodexActivitySnapshot> activities)
{
    if (m_watch->report)
        m_watch->report(std::move(activities));
    StoreOverFakes::settle();
}

} // namespace ferrolune
