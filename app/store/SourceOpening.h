#pragma once

#include "app/store/ClipboardInterface.h"
#include "app/store/SourceOpeningServiceInterface.h"
#include "app/store/StoreServices.h"
#include "app/store/UrlOpenerInterface.h"
#include "app/store/WorkbenchPage.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

namespace ferrolune {

class SessionSources;

// Opening a session's source; its failure stays in place rather than in a toast.
class SourceOpening final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> sourceOpenError READ sourceOpenError NOTIFY sourceOpenErrorChanged)
    Q_PROPERTY(bool sourceIsOpening READ sourceIsOpening NOTIFY sourceIsOpeningChanged)

public:
    // The host of the Kimi Code web console; the page is always "/code/console" over HTTPS.
    static inline const QString kimiConsoleHost = QStringLiteral("www.kimi.com");

    // The services and parts it calls; parts are only called after the store is built.
    struct Uses
    {
        SessionSources& sessions;
        ClipboardInterface& clipboard;
        UrlOpenerInterface& urlOpener;
        decltype(StoreServices::sourceOpeningService) sourceOpeningService;
    };

    explicit SourceOpening(Uses uses, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(SourceOpening)

    const std::optional<QString>& sourceOpenError() const { return m_error; }
    bool sourceIsOpening() const { return m_opening; }

    // What opening the listed copy of `session` would do now; "records updated" when the list
    // no longer holds it with the same provider and mode.
    SourceOpenAction sourceOpenAction(const AgentSession& session) const;
    // One opening at a time: a request while one is in flight is dropped, not queued.
    void openSourceAgent(const AgentSession& session);
    // Selects a listed session on the sessions page; an unknown id changes nothing.
    void openSession(const QString& id);
    // Copies a real harness session's title, for searching in the harness sidebar.
    void copySourceTitle(const AgentSession& session);
    // Opens an agent from its connection card: the Codex application under the same
    // one-at-a-time rule, Kimi Code's web console, or WorkBuddy (which reports nothing). The
    // console's refusal is the task's, for the card that asked; the others answer nothing.
    QCoro::Task<std::optional<QString>> openLocalAgent(const AgentProvider& provider);

Q_SIGNALS:
    // A message for the toast and a page to show; the store carries them out.
    void toastRequested(const QString& message);
    void pageRequested(ferrolune::WorkbenchPage page);
    void sourceOpenErrorChanged();
    void sourceIsOpeningChanged();

private:
    void openCodexApplication();
    void setError(std::optional<QString> error);
    void setOpening(bool opening);
    static QCoro::Task<void> open(QPointer<SourceOpening> self,
                                  std::shared_ptr<SourceOpeningServiceInterface> service,
                                  SourceOpenAction action, std::optional<QString> failureText);

    Uses m_uses;
    std::optional<QString> m_error;
    bool m_opening = false;
};

} // namespace ferrolune
