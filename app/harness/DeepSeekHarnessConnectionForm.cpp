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

QVariantMap DeepSeekHarnessConnectionForm::texts()
{
    return {
        {u"title"_s, LuneL(u"连接 DSH"_s)},
        {u"intro"_s,
         LuneL(
             u"首次粘贴启动网址即可。连接成功后，授权保存在这台电脑的密钥环；重开或升级 Ferrolune 会自动恢复。"_s)},
        {u"remembered"_s, LuneL(u"已记住此连接，无需重复粘贴。"_s)},
        {u"placeholder"_s, LuneL(u"粘贴 DSH 启动网址或 dsh web: 整行"_s)},
        {u"findTitle"_s, LuneL(u"找不到启动网址？"_s)},
        {u"findBody"_s,
         LuneL(
             u"在启动 DSH 的终端复制以 dsh web: 开头的整行，直接粘贴到这里，不必重启 DSH。网址须含 ?token=…；浏览器或 DSH 对话里的普通地址不含授权信息。"_s)},
        {u"processing"_s, LuneL(u"正在处理已保存的连接…"_s)},
        {u"restore"_s, LuneL(u"恢复已保存连接"_s)},
        {u"remember"_s, LuneL(u"记住此连接"_s)},
        {u"retryForget"_s, LuneL(u"重试忘记连接"_s)},
        {u"footnote"_s,
         LuneL(
             u"仅在 DSH 自身重启或更换授权网址后，才可能需要更新一次网址。状态通常每 15 秒更新，不发送任务或接管审批。"_s)},
        {u"manage"_s, LuneL(u"连接管理"_s)},
        {u"updateAddress"_s, LuneL(u"更新启动网址"_s)},
        {u"clearSaved"_s, LuneL(u"清除已保存连接"_s)},
        {u"clearNote"_s, LuneL(u"清除后会停止自动重连，并删除这台电脑上保存的 DSH 授权。"_s)},
        {u"balanceGroup"_s, LuneL(u"账户余额（可选）"_s)},
        {u"balanceNote"_s,
         LuneL(
             u"余额仅在点按时查询你在 dsh 登录的账户，不会自动刷新或使用其他项目的 API 密钥。登录失效时，dsh 可能清除失效登录并要求重新登录。"_s)},
    };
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
