#include "core/continuity/ContinuityRecord.h"

#include "core/localization/LuneL.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

QString label(ContinuityRecord::State state)
{
    switch (state) {
    case ContinuityRecord::State::active:
        return LuneL(u"待继续"_s);
    case ContinuityRecord::State::snoozed:
        return LuneL(u"稍后提醒"_s);
    case ContinuityRecord::State::parked:
        return LuneL(u"已搁置"_s);
    case ContinuityRecord::State::completed:
        return LuneL(u"已收尾"_s);
    }
    return {};
}

} // namespace ferrolune
