#pragma once

#include "app/store/StoreContext.h"

#include <QObject>
#include <optional>

namespace ferrolune {

// Opening a session's source; its failure stays in place rather than in a toast.
class SourceOpening final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> sourceOpenError READ sourceOpenError NOTIFY sourceOpenErrorChanged)
    Q_PROPERTY(bool sourceIsOpening READ sourceIsOpening NOTIFY sourceIsOpeningChanged)

public:
    explicit SourceOpening(StoreContext& context, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(SourceOpening)

    const std::optional<QString>& sourceOpenError() const { return m_error; }
    bool sourceIsOpening() const { return m_opening; }

    // TODO(#23): opening sessions and sources.

Q_SIGNALS:
    void sourceOpenErrorChanged();
    void sourceIsOpeningChanged();

private:
    StoreContext& m_context;
    std::optional<QString> m_error;
    bool m_opening = false;
};

} // namespace ferrolune
