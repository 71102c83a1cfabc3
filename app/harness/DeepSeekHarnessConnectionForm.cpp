#include "app/harness/DeepSeekHarnessConnectionForm.h"

#include "app/harness/DeepSeekHarnessStatusLabel.h"
#include "core/localization/LuneL.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

DeepSeekHarnessConnectionForm::DeepSeekHarnessConnectionForm(QObject* parent) : QObject(parent)
{
    connect(this, &DeepSeekHarnessConnectionForm::inputChanged, this,
            &DeepSeekHarnessConnectionForm::viewChanged);
    connect(this, &DeepSeekHarnessConnectionForm::controllerChanged, this,
            &DeepSeekHarnessConnectionForm::viewChanged);
}

void DeepSeekHarnessConnectionForm::setController(DeepSeekHarnessServiceController* controller)
{
    if (m_controller == controller)
        return;
    if (m_controller)
        QObject::disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (controller)
        connect(controller, &DeepSeekHarnessServiceController::stateChanged, this,
                &DeepSeekHarnessConnectionForm::viewChanged);
    Q_EMIT controllerChanged();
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
    if (!m_controller)
        return {};
    return DeepSeekHarnessStatusLabel::text({m_controller->enabled(), m_controller->credentialBusy(),
                                             m_runtimePaused, m_controller->statusReadLimited(),
                                             m_controller->connected(), m_controller->needsNewURL(),
                                             m_controller->error().has_value()});
}

bool DeepSeekHarnessConnectionForm::statusWarns() const
{
    return m_controller && m_controller->error().has_value();
}

bool DeepSeekHarnessConnectionForm::showsAddressEntry() const
{
    return m_controller && (!m_controller->enabled() || m_controller->needsNewURL() || m_editingAddress);
}

bool DeepSeekHarnessConnectionForm::canConnect() const
{
    // A text of spaces counts: the controller explains why it refuses it.
    return m_controller && !m_launchURL.isEmpty() && !m_controller->credentialBusy();
}

QString DeepSeekHarnessConnectionForm::connectTitle() const
{
    return m_controller && m_controller->enabled() ? LuneL(u"更新并记住连接"_s) : LuneL(u"连接并记住"_s);
}

bool DeepSeekHarnessConnectionForm::canUpdateAddress() const
{
    return m_controller && m_controller->enabled() && !m_controller->needsNewURL();
}

QString DeepSeekHarnessConnectionForm::balanceButtonTitle() const
{
    return m_controller && m_controller->balanceRefreshing() ? LuneL(u"正在读取余额"_s)
                                                             : LuneL(u"读取 DSH 余额"_s);
}

QString DeepSeekHarnessConnectionForm::detailsButtonTitle() const
{
    return m_controller && m_controller->enabled() ? LuneL(u"实时状态与详情"_s) : LuneL(u"连接实时状态"_s);
}

void DeepSeekHarnessConnectionForm::reset()
{
    m_launchURL.clear();
    m_editingAddress = false;
    Q_EMIT inputChanged();
}

void DeepSeekHarnessConnectionForm::submit()
{
    if (!canConnect() || !m_controller->connectLaunchURL(m_launchURL))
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
    if (m_controller)
        m_controller->disconnect(true);
}

} // namespace ferrolune
