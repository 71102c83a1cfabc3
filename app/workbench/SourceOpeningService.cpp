/*
 * Decides whether and how a session can be opened in its source, then carries that decision out.
 * The constructor looks up one application's desktop entry, action() turns a session into a
 * SourceOpenAction from what was found, and open() launches or browses to the action's
 * destination. Failures met on the way are thrown as SourceOpenError, with a case that tells the
 * destinations apart where the user needs a different message.
 */
#include "app/workbench/SourceOpeningService.h"

#include "app/workbench/DesktopEntryLauncher.h"
#include "core/localization/LuneL.h"
#include "core/model/AgentCatalog.h"
#include "core/navigation/SourceNavigationPolicy.h"
#include "core/navigation/SourceOpenError.h"
#include "core/sessions/workbuddy/WorkBuddyReadOnlyClient.h"
#include "platform/DesktopApplications.h"

#include <QFileInfo>

namespace ferrolune {

using namespace Qt::StringLiterals;
using SourceApplication = AgentDescriptor::SourceApplication;

SourceOpeningService::SourceOpeningService(std::optional<AgentProvider> provider, UrlOpenerInterface& opener,
                                           ConfirmDefaultURL confirmDefaultURL)
    : m_provider(std::move(provider)), m_opener(opener), m_confirmDefaultURL(std::move(confirmDefaultURL))
{
    // A service made without a provider stands for Codex.
    const SourceApplication application =
        m_provider ? AgentCatalog::descriptor(*m_provider).sourceApplication : SourceApplication::codex;
    // A web source has no desktop entry to find, so m_applicationURL stays empty and
    // m_handlesLinks stays false.
    if (application == SourceApplication::harnessWeb)
        return;
    if (application == SourceApplication::doubaoWork) {
        m_applicationURL = DesktopApplications::entry(doubaoWorkApplicationID);
        return;
    }
    m_applicationURL = DesktopApplications::entry(codexApplicationID);
    // The scheme is compared exactly: a Codex that declares "Codex" does not handle our links.
    m_handlesLinks =
        m_applicationURL && DesktopEntryLauncher::handlesMimeType(*m_applicationURL, codexLinkType);
}

bool SourceOpeningService::resolvedAs(const QString& applicationID) const
{
    // The entry was found at construction and may be gone by now, so the file is checked again.
    // The name must match too: com.openai.codex needs com.openai.codex.desktop, which keeps a
    // service that resolved one application from launching it for another's destination.
    return m_applicationURL && QFileInfo::exists(*m_applicationURL) &&
           QFileInfo(*m_applicationURL).fileName() == applicationID + u".desktop"_s;
}

SourceOpenAction SourceOpeningService::action(const AgentSession& session) const
{
    const SourceApplication application = AgentCatalog::descriptor(session.provider).sourceApplication;
    // WorkBuddy is looked up on each call because m_applicationURL holds a Codex or Doubao Work
    // entry at most. Demo sessions skip this branch and are left to the policy.
    if (!session.isDemo && application == SourceApplication::workBuddy) {
        if (WorkBuddyReadOnlyClient::applicationURL())
            return {LuneL(u"打开 WorkBuddy"_s), true, LuneL(u"打开应用后按标题查找，不会执行任务。"_s),
                    SourceDestination::of(SourceDestination::Kind::workBuddyApplication)};
        return {LuneL(u"打开 WorkBuddy"_s), false, LuneL(u"未发现 WorkBuddy 安装。"_s), std::nullopt};
    }
    return SourceNavigationPolicy::action(session, m_applicationURL.has_value(), m_handlesLinks,
                                          m_preciseNavigationVerified,
                                          application == SourceApplication::doubaoWork && m_applicationURL);
}

QCoro::Task<void> SourceOpeningService::open(SourceOpenAction action)
{
    using Kind = SourceDestination::Kind;
    // Stops an action such as the one returned above for a missing WorkBuddy, which has no
    // destination to dereference.
    if (!action.isAvailable || !action.destination)
        throw SourceOpenError(SourceOpenError::Case::unavailable);
    const SourceDestination destination = *action.destination;

    if (destination.kind == Kind::doubaoWorkApplication) {
        // resolvedAs comes first because it also proves that m_applicationURL has a value to
        // dereference.
        if (!resolvedAs(doubaoWorkApplicationID) || !DesktopEntryLauncher::launch(*m_applicationURL))
            throw SourceOpenError(SourceOpenError::Case::doubaoWorkUnavailable);
        co_return;
    }
    if (destination.kind == Kind::deepSeekHarnessWeb) {
        QUrl address;
        try {
            address = co_await m_confirmDefaultURL();
        } catch (...) {
            // Whatever kept dsh from answering, the user can only start it.
            throw SourceOpenError(SourceOpenError::Case::dshUnavailable);
        }
        // A returned value is the opener's refusal; an empty one means the address was taken.
        const std::optional<QString> refusal = co_await m_opener.open(address);
        if (refusal)
            throw SourceOpenError(SourceOpenError::Case::dshBrowserUnavailable);
        co_return;
    }
    if (destination.kind == Kind::workBuddyApplication) {
        // Looked up again, since the installation can change between action() and open().
        const auto entry = WorkBuddyReadOnlyClient::applicationURL();
        if (!entry || !DesktopEntryLauncher::launch(*entry))
            throw SourceOpenError(SourceOpenError::Case::unavailable);
        co_return;
    }
    // Every remaining destination kind goes to Codex, the one launch here that also passes a link.
    if (!resolvedAs(codexApplicationID) ||
        !DesktopEntryLauncher::launch(*m_applicationURL, destination.controlledURL()))
        throw SourceOpenError(SourceOpenError::Case::unavailable);
}

} // namespace ferrolune
