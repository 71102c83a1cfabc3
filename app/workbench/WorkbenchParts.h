#pragma once

#include "app/workbench/WorkbenchPart.h"

#include <memory>
#include <vector>

namespace ferrolune {

// The one table of the workbench's page parts, in the order they build the state. A page that
// reads the workbench state adds its row here.
std::vector<std::unique_ptr<WorkbenchPart>> workbenchParts(const WorkbenchPart::Inputs& inputs);

} // namespace ferrolune
