#include "app/store/SourceOpening.h"

#include "app/store/Publish.h"
#include "app/store/SessionSources.h"
#include "core/localization/LuneL.h"
#include "core/model/AgentCatalog.h"
#include "core/navigation/SourceOpenError.h"
#include "core/sessions/workbuddy/WorkBuddyReadOnlyClient.h"

#include <QUrl>
#include <algorithm>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<void> launchQuietly(std::shared_ptr<SourceOpeningServiceInterface> service,
                                SourceOpenAction action)
{
    try {
        co_await service->open(std::move(action));
    } catch (...) {
        // Opening WorkBuddy from its card reports nothing.
    }
}

} // namespace

SourceOpening::SourceOpening(Uses uses, QObject* parent) : QObject(parent), m_uses(std::move(uses)) {}

SourceOpenAction SourceOpening::sourceOpenAction(const AgentSession& session) const
{
    // The listed copy decides, so an action never outlives a change of the list.
    const QList<AgentSession>& listed = m_uses.sessions.sessions();
    const auto found = std::find_if(listed.cbegin(), listed.cend(), [&](const AgentSession& candidate) {
        return candidate.id == session.id && candidate.provider == session.provider &&
               candidate.isDemo == session.isDemo;
    });
    if (found != listed.cend())
        return m_uses.sourceOpeningService(found->provider)->action(*found);
    return {LuneL(u"记录已更新"_s), false, LuneL(u"请从当前动态列表重新选择。"_s), std::nullopt};
}

void SourceOpening::openSourceAgent(const AgentSession& session)
{
    if (m_opening)
        return;
    setError(std::nullopt);
    std::shared_ptr<SourceOpeningServiceInterface> service = m_uses.sourceOpeningService(session.provider);
    SourceOpenAction action = sourceOpenAction(session);
    if (!action.isAvailable) {
        setError(action.detail);
        return;
    }
    setOpening(true);
    open(QPointer(this), std::move(service), std::move(action), std::nullopt);
}

void SourceOpening::openCodexApplication()
{
    if (m_opening)
        return;
    setOpening(true);
    setError(std::nullopt);
    SourceOpenAction action{LuneL(u"打开 Codex"_s), true, LuneL(u"打开应用"_s),
                            SourceDestination::of(SourceDestination::Kind::codexApplication)};
    open(QPointer(this), m_uses.sourceOpeningService(std::nullopt), std::move(action),
         LuneL(u"未能打开 Codex，请检查应用后重试。"_s));
}

QCoro::Task<std::optional<QString>> SourceOpening::openLocalAgent(const AgentProvider& provider)
{
    using Opening = AgentDescriptor::Opening;
    const Opening opening = AgentCatalog::descriptor(provider).opening;
    if (opening == Opening::codexApplication) {
        openCodexApplication();
    } else if (opening == Opening::kimiCodeConsole) {
        QUrl console;
        console.setScheme(u"https"_s);
        console.setHost(kimiConsoleHost);
        console.setPath(u"/code/console"_s);
        return m_uses.urlOpener.open(console);
    } else if (opening == Opening::workBuddyApplication && WorkBuddyReadOnlyClient::applicationURL()) {
        launchQuietly(m_uses.sourceOpeningService(AgentProvider::workBuddy),
                      {LuneL(u"打开 WorkBuddy"_s), true, LuneL(u"打开应用"_s),
                       SourceDestination::of(SourceDestination::Kind::workBuddyApplication)});
    }
    return UrlOpenerInterface::answered(std::nullopt);
}

QCoro::Task<void> SourceOpening::open(QPointer<SourceOpening> self,
                                      std::shared_ptr<SourceOpeningServiceInterface> service,
                                      SourceOpenAction action, std::optional<QString> failureText)
{
    std::optional<QString> failure;
    try {
        co_await service->open(action);
    } catch (const SourceOpenError& error) {
        // Only the harness page's texts help the user; every other failure reads the same.
        const bool harness =
            action.destination && action.destination->kind == SourceDestination::Kind::deepSeekHarnessWeb;
        failure = harness ? error.message() : LuneL(u"未能打开来源应用，请检查安装后重试。"_s);
    } catch (const std::exception&) {
        failure = LuneL(u"未能打开来源应用，请检查安装后重试。"_s);
    }
    if (failure && failureText)
        failure = failureText;
    if (!self)
        co_return;
    if (failure)
        self->setError(failure);
    self->setOpening(false);
}

void SourceOpening::openSession(const QString& id)
{
    SessionSources* sessions = &m_uses.sessions;
    const QList<AgentSession>& listed = sessions->sessions();
    if (std::none_of(listed.cbegin(), listed.cend(),
                     [&](const AgentSession& session) { return session.id == id; }))
        return;
    sessions->showSession(id);
    Q_EMIT pageRequested(WorkbenchPage::sessions);
}

void SourceOpening::copySourceTitle(const AgentSession& session)
{
    const QList<AgentSession>& listed = m_uses.sessions.sessions();
    const auto found = std::find_if(listed.cbegin(), listed.cend(), [&](const AgentSession& candidate) {
        return candidate.id == session.id && candidate.provider == AgentProvider::deepSeekHarness &&
               !candidate.isDemo;
    });
    if (found == listed.cend() || found->title.trimmed().isEmpty())
        return;
    m_uses.clipboard.setText(found->title);
    Q_EMIT toastRequested(LuneL(u"已复制标题，可在 dsh 侧栏搜索"_s));
}

void SourceOpening::setError(std::optional<QString> error)
{
    publish(this, m_error, std::move(error), &SourceOpening::sourceOpenErrorChanged);
}

void SourceOpening::setOpening(bool opening)
{
    publish(this, m_opening, opening, &SourceOpening::sourceIsOpeningChanged);
}

} // namespace ferrolune
