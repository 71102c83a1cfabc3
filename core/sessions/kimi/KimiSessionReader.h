#pragma once

#include "core/sessions/common/LocalSessionReader.h"

namespace ferrolune {

// Kimi Code: both session layouts of every data root, within one metadata byte budget.
class KimiSessionReader final : public LocalSessionReader
{
public:
    using LocalSessionReader::LocalSessionReader;

    LocalDirectorySnapshot read(const AgentProvider& provider, Instant now) const override;
};

} // namespace ferrolune
