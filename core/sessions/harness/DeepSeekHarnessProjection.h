#pragma once

#include "hooksupport/Instant.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace ferrolune {

// What the DeepSeek Harness session list needs from one session's projection cache file.
struct DeepSeekHarnessProjection
{
    std::optional<Instant> createdAt;
    // As recorded; not validated here.
    std::optional<QString> cwd;
    // Raw, before label() cleans it.
    std::optional<QString> title;
    std::optional<Instant> lastPromptAt;
    bool blank = false;
    // Sub-agent sessions started by this one; duplicates kept.
    QStringList childIDs;

    friend bool operator==(const DeepSeekHarnessProjection&, const DeepSeekHarnessProjection&) = default;
};

} // namespace ferrolune
