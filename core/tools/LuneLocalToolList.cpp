#include "core/tools/LuneLocalToolList.h"

namespace ferrolune {

QString luneLocalToolMessage(const std::exception& failure)
{
    if (const auto* error = dynamic_cast<const LuneLocalToolError*>(&failure))
        return error->message();
    return LuneLocalToolError(LuneLocalToolError::Case::unavailable).message();
}

} // namespace ferrolune
