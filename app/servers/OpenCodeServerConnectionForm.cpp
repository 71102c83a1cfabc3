#include "app/servers/OpenCodeServerConnectionForm.h"

#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

OpenCodeServerConnectionForm::OpenCodeServerConnectionForm(QObject* parent) : QObject(parent)
{
    connect(&LuneLocalization::shared(), &LuneLocalization::revisionChanged, this,
            &OpenCodeServerConnectionForm::stateChanged);
}

void OpenCodeServerConnectionForm::setController(OpenCodeServerController* controller)
{
    if (controller == m_controller)
        return;
    if (m_controller)
        m_controller->QObject::disconnect(this);
    m_controller = controller;
    if (m_controller)
        connect(m_controller, &OpenCodeServerController::publishedChanged, this,
                &OpenCodeServerConnectionForm::stateChanged);
    Q_EMIT controllerChanged();
    Q_EMIT stateChanged();
}

void OpenCodeServerConnectionForm::setAddress(const QString& address)
{
    if (address == m_address)
        return;
    m_address = address;
    Q_EMIT fieldsChanged();
}

void OpenCodeServerConnectionForm::setPassword(const QString& password)
{
    if (password == m_password)
        return;
    m_password = password;
    Q_EMIT fieldsChanged();
}

void OpenCodeServerConnectionForm::setDialectIndex(int index)
{
    if (index == m_dialectIndex || index < 0 || index >= static_cast<int>(openCodeServerProtocols.size()))
        return;
    m_dialectIndex = index;
    Q_EMIT fieldsChanged();
}

bool OpenCodeServerConnectionForm::connected() const
{
    return m_controller && m_controller->enabled();
}

QString OpenCodeServerConnectionForm::versionLine() const
{
    if (!m_controller)
        return {};
    const auto version = m_controller->version();
    if (!version)
        return LuneL(u"等待服务响应"_s);
    QString line = u"OpenCode "_s + *version;
    if (!m_controller->versionVerified())
        line += LuneL(u" · 未核验版本"_s);
    return line;
}

QString OpenCodeServerConnectionForm::versionToolTip() const
{
    if (!m_controller || m_controller->versionVerified())
        return {};
    return LuneL(u"比已核验版本更新；仍按固定格式校验返回内容，格式不符时停止读取并标为未知。"_s);
}

QString OpenCodeServerConnectionForm::errorText() const
{
    if (!m_controller || !m_controller->error())
        return {};
    return LuneLocalization::shared().display(*m_controller->error());
}

QStringList OpenCodeServerConnectionForm::dialectLabels() const
{
    QStringList labels;
    for (const OpenCodeServerProtocol protocol : openCodeServerProtocols) {
        const OpenCodeServerDialect& dialect = OpenCodeServerDialect::of(protocol);
        labels.append(LuneL(u"{0}.x（已核验 {1}）"_s, dialect.majorVersion, dialect.verifiedVersion));
    }
    return labels;
}

void OpenCodeServerConnectionForm::connectServer()
{
    if (m_controller && canConnect())
        m_controller->connectTo(
            m_address, openCodeServerProtocols.at(static_cast<std::size_t>(m_dialectIndex)), m_password);
    setPassword(QString());
}

void OpenCodeServerConnectionForm::disconnectServer()
{
    if (m_controller)
        m_controller->disconnect();
}

} // namespace ferrolune
