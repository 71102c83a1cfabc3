#include "core/model/EvidenceKind.h"

#include "core/localization/LuneL.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

QString label(EvidenceKind evidence)
{
    switch (evidence) {
    case EvidenceKind::userConfirmed:
        return LuneL(u"用户已确认"_s);
    case EvidenceKind::agentReported:
        return LuneL(u"Agent 报告"_s);
    case EvidenceKind::inferred:
        return LuneL(u"建议"_s);
    case EvidenceKind::imported:
        return LuneL(u"导入记录"_s);
    }
    return {};
}

} // namespace ferrolune
