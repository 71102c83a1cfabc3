#pragma once

#include "app/store/StoreContext.h"

#include <QObject>

namespace ferrolune {

// The top panel's overview rows and live task feed.
class PanelFeed final : public QObject
{
    Q_OBJECT

public:
    explicit PanelFeed(StoreContext& context, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(PanelFeed)

    // TODO(#23): the panel inputs, overview rows and live tasks built from the store's state.

private:
    StoreContext& m_context;
};

} // namespace ferrolune
