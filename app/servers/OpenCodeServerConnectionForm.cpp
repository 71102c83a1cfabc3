/*
 * Keeps the typed address, password and dialect, and words the workbench's OpenCode state for
 * display. Each text is made from the store's current state when it is read, so a change of store,
 * state or language only needs stateChanged. Input goes the other way, from the fields through
 * connectServer() to the store.
 */
#include "app/servers/OpenCodeServerConnectionForm.h"

#include "app/workbench/WorkbenchStoreFollower.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

OpenCodeServerConnectionForm::OpenCodeServerConnectionForm(QObject* parent) : QObject(parent)
{
    connect(&LuneLocalization::shared(), &LuneLocalization::revisionChanged, this,
            &OpenCodeServerConnectionForm::stateChanged);
}

void OpenCodeServerConnectionForm::setStore(WorkbenchStore* store)
{
    // Follows just the OpenCode page's part of the state. A false result ends the setter without a
    // signal.
    if (!followStore(this, m_store, store, parts<&pageState<OpenCodeIntents>>,
                     &OpenCodeServerConnectionForm::stateChanged))
        return;
    Q_EMIT storeChanged();
    Q_EMIT stateChanged();
}

OpenCodeIntents::State OpenCodeServerConnectionForm::openCode() const
{
    return m_store ? m_store->state().page<OpenCodeIntents>() : OpenCodeIntents::State();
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
    // An index outside the protocol list, such as the -1 of a menu without a selection, leaves the
    // choice as it was. connectServer() relies on this when it looks up the protocol.
    if (index == m_dialectIndex || index < 0 || index >= static_cast<int>(openCodeServerProtocols.size()))
        return;
    m_dialectIndex = index;
    Q_EMIT fieldsChanged();
}

bool OpenCodeServerConnectionForm::connected() const
{
    return openCode().enabled;
}

QString OpenCodeServerConnectionForm::versionLine() const
{
    if (!m_store)
        return {};
    // One copy serves the whole line, so version and verification come from the same state.
    const OpenCodeIntents::State state = openCode();
    if (!state.version)
        return LuneL(u"等待服务响应"_s);
    QString line = u"OpenCode "_s + *state.version;
    if (!state.versionVerified)
        line += LuneL(u" · 未核验版本"_s);
    return line;
}

QString OpenCodeServerConnectionForm::versionToolTip() const
{
    if (openCode().versionVerified)
        return {};
    return LuneL(u"比已核验版本更新；仍按固定格式校验返回内容，格式不符时停止读取并标为未知。"_s);
}

QString OpenCodeServerConnectionForm::errorText() const
{
    const std::optional<QString> error = openCode().error;
    return error ? LuneLocalization::shared().display(*error) : QString();
}

QStringList OpenCodeServerConnectionForm::dialectLabels() const
{
    QStringList labels;
    // Labels keep the order of the protocol list, because a label's position is used as
    // `dialectIndex`.
    for (const OpenCodeServerProtocol protocol : openCodeServerProtocols) {
        const OpenCodeServerDialect& dialect = OpenCodeServerDialect::of(protocol);
        labels.append(LuneL(u"{0}.x（已核验 {1}）"_s, dialect.majorVersion, dialect.verifiedVersion));
    }
    return labels;
}

void OpenCodeServerConnectionForm::connectServer()
{
    if (m_store && canConnect())
        m_store->openCode().connectOpenCode(
            m_address, openCodeServerProtocols.at(static_cast<std::size_t>(m_dialectIndex)), m_password);
    // Runs even when nothing was sent, and must stay after the call that reads the password.
    setPassword(QString());
}

void OpenCodeServerConnectionForm::disconnectServer()
{
    if (m_store)
        m_store->openCode().disconnectOpenCode();
}

} // namespace ferrolune
