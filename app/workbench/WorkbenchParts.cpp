/*
 * Creates the page parts from a single list of types, all over the same inputs, and hands their
 * ownership to the caller. A part that reads what another has put in the state must stand after it
 * in the list.
 */
#include "app/workbench/WorkbenchParts.h"

#include "app/workbench/WorkbenchBoardPart.h"
#include "app/workbench/WorkbenchConnectionsPart.h"
#include "app/workbench/WorkbenchContinuityPart.h"
#include "app/workbench/WorkbenchConversationImportPart.h"
#include "app/workbench/WorkbenchHarnessPart.h"
#include "app/workbench/WorkbenchHooksPart.h"
#include "app/workbench/WorkbenchOpenCodePart.h"
#include "app/workbench/WorkbenchQuickRoutesPart.h"
#include "app/workbench/WorkbenchSessionsPart.h"
#include "app/workbench/WorkbenchSettingsPagePart.h"
#include "app/workbench/WorkbenchUsagePart.h"
#include "app/workbench/WorkbenchWindowPart.h"

namespace ferrolune {

namespace {

// The fold over the comma operator runs left to right, so make<A, B>(inputs) puts A at index 0 and
// B at index 1.
template <typename... Parts>
std::vector<std::unique_ptr<WorkbenchPart>> make(const WorkbenchPart::Inputs& inputs)
{
    std::vector<std::unique_ptr<WorkbenchPart>> parts;
    (parts.push_back(std::make_unique<Parts>(inputs)), ...);
    return parts;
}

} // namespace

// The base constructor copies `inputs`, so the struct itself may be a temporary; its members are
// references and must refer to longer-lived objects.
std::vector<std::unique_ptr<WorkbenchPart>> workbenchParts(const WorkbenchPart::Inputs& inputs)
{
    // clang-format off
    return make<WorkbenchSessionsPart,
                WorkbenchBoardPart,
                WorkbenchWindowPart,
                WorkbenchQuickRoutesPart,
                WorkbenchHooksPart,
                WorkbenchConnectionsPart,
                WorkbenchConversationImportPart,
                WorkbenchHarnessPart,
                WorkbenchOpenCodePart,
                WorkbenchSettingsPagePart,
                WorkbenchUsagePart,
                WorkbenchContinuityPart>(inputs);
    // clang-format on
}

} // namespace ferrolune
