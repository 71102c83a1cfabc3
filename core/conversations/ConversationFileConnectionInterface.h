#pragma once

#include "core/conversations/ImportedConversationBatch.h"
#include "core/model/ConversationImportFormat.h"
#include "hooksupport/Instant.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace ferrolune {

// The connection to one user-selected conversation file: preview, confirmation and append-only
// re-reading. A value: the store changes a clone and publishes it.
class ConversationFileConnectionInterface
{
public:
    // Stores a batch; throws when it could not.
    using Save = std::function<void(const ImportedConversationBatch&)>;

    virtual ~ConversationFileConnectionInterface() = default;

    [[nodiscard]] virtual std::unique_ptr<ConversationFileConnectionInterface> clone() const = 0;

    virtual void prepareSelection(const QString& url, ConversationImportFormat format,
                                  bool isReconfirmation) = 0;
    virtual void prepareReconfirmation() = 0;
    virtual void validatePreview() = 0;
    virtual bool commitPreview(Instant now, const Save& save) = 0;
    virtual void refresh(Instant now) = 0;
    virtual bool saveRefresh(Instant now, const Save& save) = 0;
    virtual void cancelPreview() = 0;
    virtual void disconnect() = 0;
    [[nodiscard]] virtual bool canRefresh() const = 0;
    [[nodiscard]] virtual std::optional<QString> selectedURL() const = 0;
    [[nodiscard]] virtual std::optional<QString> previewURL() const = 0;

protected:
    ConversationFileConnectionInterface() = default;
    ConversationFileConnectionInterface(const ConversationFileConnectionInterface&) = default;
    ConversationFileConnectionInterface& operator=(const ConversationFileConnectionInterface&) = default;
};

} // namespace ferrolune
