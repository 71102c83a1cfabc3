#include "app/connections/DoubaoWorkOpenButtonModel.h"

#include "core/localization/LuneL.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

QString DoubaoWorkOpenButtonModel::title() const
{
    return LuneL(u"打开豆包工作"_s);
}

QString DoubaoWorkOpenButtonModel::help() const
{
    return LuneL(u"打开豆包工作，不会发送消息或执行任务。"_s);
}

void DoubaoWorkOpenButtonModel::open()
{
    if (m_opening || !m_store)
        return;
    m_opening = true;
    m_error.clear();
    Q_EMIT changed();
    QPointer<DoubaoWorkOpenButtonModel> self(this);
    m_store->connections().openDoubaoWork(m_installed, [self](bool opened) {
        if (!self)
            return;
        if (!opened)
            self->m_error = LuneL(u"未能打开豆包工作，请检查安装后重试。"_s);
        self->m_opening = false;
        Q_EMIT self->changed();
    });
}

} // namespace ferrolune
