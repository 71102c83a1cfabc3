#include "app/store/CodexLiveActivity.h"

namespace ferrolune {

CodexLiveActivity::CodexLiveActivity(StoreContext& context, QObject* parent)
    : QObject(parent), m_context(context)
{}

CodexLiveActivity::~CodexLiveActivity()
{
    if (m_activityObserver)
        m_activityObserver->stop();
}

void CodexLiveActivity::updateCodexRuntimeSelection(const QStringList& rearm)
{
    Q_UNUSED(rearm)
}

void CodexLiveActivity::stopCodexActivity() {}

} // namespace ferrolune
