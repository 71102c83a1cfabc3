#include "core/model/SessionPhase.h"

#include "core/localization/LuneL.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

QString label(SessionPhase phase)
{
    switch (phase) {
    case SessionPhase::running:
        return LuneL(u"进行中"_s);
    case SessionPhase::waitingForUser:
        return LuneL(u"等你回答"_s);
    case SessionPhase::waitingForApproval:
        return LuneL(u"等你批准"_s);
    case SessionPhase::turnEnded:
        return LuneL(u"本轮结束"_s);
    case SessionPhase::failed:
        return LuneL(u"出现问题"_s);
    case SessionPhase::unknown:
        return LuneL(u"状态未知"_s);
    }
    return {};
}

bool needsAttention(SessionPhase phase)
{
    return phase == SessionPhase::waitingForUser || phase == SessionPhase::waitingForApproval ||
           phase == SessionPhase::failed;
}

} // namespace ferrolune
