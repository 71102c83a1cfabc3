#pragma once

#include "core/sessions/common/LocalDirectoryError.h"

#include <QSet>

namespace ferrolune {

// The classified failures of the single files of one read, and the one to report when nothing was read.
struct LocalDirectoryFailures
{
    QSet<LocalDirectoryError::Case> cases;

    void insert(LocalDirectoryError::Case reason) { cases.insert(reason); }
    LocalDirectoryError::Case reason() const;
};

} // namespace ferrolune
