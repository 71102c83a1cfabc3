#pragma once

#include "app/store/SourceOpeningServiceInterface.h"
#include "app/store/UrlOpenerInterface.h"

#include <QUrl>
#include <functional>
#include <optional>

namespace ferrolune {

// Opens a session in its source: the Codex, Doubao Work or WorkBuddy desktop entry, or the local
// dsh web page. What is installed is read when the service is made and again when it opens.
class SourceOpeningService final : public SourceOpeningServiceInterface
{
public:
    static inline const QString codexApplicationID = QStringLiteral("com.openai.codex");
    static inline const QString doubaoWorkApplicationID = QStringLiteral("com.work.pc.doubao");
    static inline const QString codexLinkType = QStringLiteral("x-scheme-handler/codex");

    // The dsh web address once a dsh web service answers there; throws otherwise.
    using ConfirmDefaultURL = std::function<QCoro::Task<QUrl>()>;

    SourceOpeningService(std::optional<AgentProvider> provider, UrlOpenerInterface& opener,
                         ConfirmDefaultURL confirmDefaultURL);

    // The resolved application's desktop entry.
    const std::optional<QString>& applicationURL() const { return m_applicationURL; }
    bool handlesLinks() const { return m_handlesLinks; }
    bool preciseNavigationVerified() const { return m_preciseNavigationVerified; }

    [[nodiscard]] SourceOpenAction action(const AgentSession& session) const override;
    QCoro::Task<void> open(SourceOpenAction action) override;

private:
    bool resolvedAs(const QString& applicationID) const;

    std::optional<AgentProvider> m_provider;
    UrlOpenerInterface& m_opener;
    ConfirmDefaultURL m_confirmDefaultURL;
    std::optional<QString> m_applicationURL;
    bool m_handlesLinks = false;
    bool m_preciseNavigationVerified = false;
};

} // namespace ferrolune
