#include "app/harness/DeepSeekHarnessConnectionForm.h"

#include "app/harness/DeepSeekHarnessStatusLabel.h"
#include "app/workbench/WorkbenchStoreFollower.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

DeepSeekHarnessConnectionForm::DeepSeekHarnessConnectionForm(QObject* parent) : QObject(parent)
{
    connect(this, &DeepSeekHarnessConnectionForm::inputChanged, this,
            &DeepSeekHarnessConnectionForm::viewChanged);
    connect(&LuneLocalization::shared(), &LuneLocalization::revisionChanged, this,
            &DeepSeekHarnessConnectionForm::viewChanged);
}

void DeepSeekHarnessConnectionForm::setStore(WorkbenchStore* store)
{
    if (!followStore(this, m_store, store, parts<&pageState<HarnessIntents>>,
                     &DeepSeekHarnessConnectionForm::viewChanged))
        return;
    Q_EMIT storeChanged();
    Q_EMIT viewChanged();
}

HarnessIntents::State DeepSeekHarnessConnectionForm::harness() const
{
    return m_store ? m_store->state().page<HarnessIntents>() : HarnessIntents::State();
}

void DeepSeekHarnessConnectionForm::setLaunchURL(const QString& text)
{
    if (m_launchURL == text)
        return;
    m_launchURL = text;
    Q_EMIT inputChanged();
}

QString DeepSeekHarnessConnectionForm::statusText() const
{
    if (!m_store)
        return {};
    const HarnessIntents::State state = harness();
    return DeepSeekHarnessStatusLabel::text({state.enabled, state.credentialBusy, m_runtimePaused,
                                             state.statusReadLimited, state.connected, state.needsNewURL,
                                             state.error.has_value()});
}

bool DeepSeekHarnessConnectionForm::statusWarns() const
{
    return harness().error.has_value();
}

bool DeepSeekHarnessConnectionForm::showsAddressEntry() const
{
    const HarnessIntents::State state = harness();
    return m_store && (!state.enabled || state.needsNewURL || m_editingAddress);
}

bool DeepSeekHarnessConnectionForm::canConnect() const
{
    // A text of spaces counts: the controller explains why it refuses it.
    return m_store && !m_launchURL.isEmpty() && !harness().credentialBusy;
}

QString DeepSeekHarnessConnectionForm::connectTitle() const
{
    return harness().enabled ? LuneL(u"更新并记住连接"_s) : LuneL(u"连接并记住"_s);
}

bool DeepSeekHarnessConnectionForm::canUpdateAddress() const
{
    const HarnessIntents::State state = harness();
    return state.enabled && !state.needsNewURL;
}

QString DeepSeekHarnessConnectionForm::balanceButtonTitle() const
{
    return harness().balanceRefreshing ? LuneL(u"正在读取余额"_s) : LuneL(u"读取 DSH 余额"_s);
}

QString DeepSeekHarnessConnectionForm::detailsButtonTitle() const
{
    return harness().enabled ? LuneL(u"实时状态与详情"_s) : LuneL(u"连接实时状态"_s);
}

void DeepSeekHarnessConnectionForm::reset()
{
    m_launchURL.clear();
    m_editingAddress = false;
    Q_EMIT inputChanged();
}

void DeepSeekHarnessConnectionForm::submit()
{
    if (!canConnect() || !m_store->harness().connectHarness(m_launchURL))
        return;
    if (!m_directoryEnabled)
        Q_EMIT enableDirectoryRequested();
    reset();
}

void DeepSeekHarnessConnectionForm::updateAddress()
{
    m_editingAddress = true;
    Q_EMIT inputChanged();
}

void DeepSeekHarnessConnectionForm::clearSavedConnection()
{
    reset();
    if (m_store)
        m_store->harness().forgetHarnessConnection();
}

void DeepSeekHarnessConnectionForm::retryForget()
{
    if (m_store)
        m_store->harness().forgetHarnessConnection();
}

void DeepSeekHarnessConnectionForm::restoreSavedConnection()
{
    if (m_store)
        m_store->harness().restoreHarnessConnection();
}

void DeepSeekHarnessConnectionForm::rememberConnection()
{
    if (m_store)
        m_store->harness().rememberHarnessConnection();
}

void DeepSeekHarnessConnectionForm::readBalance()
{
    if (m_store)
        m_store->harness().readHarnessBalance();
}

} // namespace ferrolune
