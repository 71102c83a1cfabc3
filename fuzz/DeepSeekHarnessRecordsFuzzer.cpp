// Feeds arbitrary text to the decoders of the files DeepSeek Harness keeps beside its sessions.
// The first byte chooses a projection cache or the workspace file; the rest is the file's text.
// Each decodes or is refused without throwing, and no id it hands on is one
// the reader would refuse.
#include "Require.h"
#include "core/sessions/harness/DeepSeekHarnessRecords.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace ferrolune;

namespace {

bool finiteOrAbsent(const std::optional<Instant>& time)
{
    return !time || std::isfinite(*time);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray text(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    if (data[0] % 2 == 0) {
        const auto projection = DeepSeekHarnessRecords::projection(text);
        if (!projection)
            return 0;
        require(finiteOrAbsent(projection->createdAt) && finiteOrAbsent(projection->lastPromptAt));
        for (const QString& id : projection->childIDs)
            require(DeepSeekHarnessRecords::validID(id));
    } else {
        for (const QString& id : DeepSeekHarnessRecords::archivedSessions(text))
            require(DeepSeekHarnessRecords::validID(id));
    }
    return 0;
}
