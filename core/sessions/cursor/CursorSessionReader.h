#pragma once

#include "core/sessions/common/LocalSessionReader.h"

#include <QString>

namespace ferrolune {

// Cursor composers from the editor's global state database, in either of its two layouts.
class CursorSessionReader final : public LocalSessionReader
{
public:
    using LocalSessionReader::LocalSessionReader;

    LocalDirectorySnapshot read(const AgentProvider& provider, Instant now) const override;

private:
    LocalDirectorySnapshot cursorDatabase(const QString& database, Instant now) const;
};

} // namespace ferrolune
