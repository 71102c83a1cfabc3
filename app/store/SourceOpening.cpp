#include "app/store/SourceOpening.h"

namespace ferrolune {

SourceOpening::SourceOpening(StoreContext& context, QObject* parent) : QObject(parent), m_context(context) {}

} // namespace ferrolune
