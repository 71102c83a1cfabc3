/*
 * Rethrows a caught exception to sort it by type into a small value. A cancellation carries no
 * read error, so callers test the cancelled flag before showing anything.
 */
#include "app/store/CodexReadFailure.h"

#include "core/model/Cancelled.h"

namespace ferrolune {

CodexReadError CodexReadFailure::shown() const
{
    return readError.value_or(CodexReadError(CodexReadError::Case::requestFailed));
}

CodexReadFailure CodexReadFailure::of(std::exception_ptr error)
{
    CodexReadFailure failure;
    try {
        std::rethrow_exception(error);
    } catch (const Cancelled&) {
        failure.cancelled = true;
    } catch (const CodexReadError& readError) {
        failure.readError = readError;
    } catch (...) {
    }
    return failure;
}

} // namespace ferrolune
