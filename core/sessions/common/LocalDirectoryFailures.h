#pragma once

#include "core/sessions/common/LocalDirectoryError.h"

#include <QSet>
#include <optional>

namespace ferrolune {

// The classified failures of the single files of one read, and the one to report when nothing was read.
struct LocalDirectoryFailures
{
    QSet<LocalDirectoryError::Case> cases;

    void insert(LocalDirectoryError::Case reason) { cases.insert(reason); }
    // The weightiest failure recorded; nothing when no file failed. Files that hold no
    // conversation are no failure: a read of only those stands, with nothing to list.
    std::optional<LocalDirectoryError::Case> reason() const;
    // Fails a read that found no session with reason(), when a file failed.
    void raise() const;
};

} // namespace ferrolune
