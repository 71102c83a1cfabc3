#pragma once

#include "app/store/StoreContext.h"

#include <QHash>
#include <QObject>
#include <optional>

namespace ferrolune {

// Codex conversation histories read into the store.
class CodexHistory final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        std::optional<QString> codexHistoryError READ codexHistoryError NOTIFY codexHistoryErrorChanged)
    Q_PROPERTY(std::optional<QString> codexHistoryLoadingSessionID READ codexHistoryLoadingSessionID NOTIFY
                   codexHistoryLoadingSessionIDChanged)

public:
    explicit CodexHistory(StoreContext& context, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(CodexHistory)

    const std::optional<QString>& codexHistoryError() const { return m_error; }
    const std::optional<QString>& codexHistoryLoadingSessionID() const { return m_loadingSessionID; }
    // History error text per session id.
    const QHash<QString, QString>& codexHistoryErrors() const { return m_errors; }
    void setCodexHistoryLoadingSessionID(std::optional<QString> id);

    // TODO(#22): loading a session's history.

Q_SIGNALS:
    void codexHistoryErrorChanged();
    void codexHistoryLoadingSessionIDChanged();
    void codexHistoryErrorsChanged();

private:
    StoreContext& m_context;
    std::optional<QString> m_error;
    std::optional<QString> m_loadingSessionID;
    QHash<QString, QString> m_errors;
};

} // namespace ferrolune
