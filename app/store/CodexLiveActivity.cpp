#include "app/store/CodexLiveActivity.h"

#include "app/store/Publish.h"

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

void CodexLiveActivity::setCodexModelConfigurations(QHash<QString, CodexModelConfiguration> configurations)
{
    publish(this, m_modelConfigurations, std::move(configurations),
            &CodexLiveActivity::codexModelConfigurationsChanged);
}

void CodexLiveActivity::observeCodexActivity(const QHash<QString, QString>& activityFiles)
{
    Q_UNUSED(activityFiles)
}

} // namespace ferrolune
