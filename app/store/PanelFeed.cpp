#include "app/store/PanelFeed.h"

namespace ferrolune {

PanelFeed::PanelFeed(StoreContext& context, QObject* parent) : QObject(parent), m_context(context) {}

} // namespace ferrolune
