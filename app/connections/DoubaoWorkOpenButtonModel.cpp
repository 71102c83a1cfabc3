#include "app/connections/DoubaoWorkOpenButtonModel.h"

#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

DoubaoWorkOpenButtonModel::DoubaoWorkOpenButtonModel(QObject* parent) : QObject(parent)
{
    // The card stays through a switch of language; its texts follow it.
    connect(&LuneLocalization::shared(), &LuneLocalization::languageDidChange, this,
            &DoubaoWorkOpenButtonModel::changed);
}

QString DoubaoWorkOpenButtonModel::title() const
{
    return LuneL(u"打开豆包工作"_s);
}

QString DoubaoWorkOpenButtonModel::help() const
{
    return LuneL(u"打开豆包工作，不会发送消息或执行任务。"_s);
}

QString DoubaoWorkOpenButtonModel::error() const
{
    return m_failed ? LuneL(u"未能打开豆包工作，请检查安装后重试。"_s) : QString();
}

void DoubaoWorkOpenButtonModel::open()
{
    if (m_opening || !m_store)
        return;
    m_opening = true;
    m_failed = false;
    Q_EMIT changed();
    QPointer<DoubaoWorkOpenButtonModel> self(this);
    m_store->connections().openDoubaoWork(m_installed, [self](bool opened) {
        if (!self)
            return;
        self->m_failed = !opened;
        self->m_opening = false;
        Q_EMIT self->changed();
    });
}

} // namespace ferrolune
