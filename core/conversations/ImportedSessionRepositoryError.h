#pragma once

#include "hooksupport/TypedError.h"

#include <QString>
#include <array>

namespace ferrolune {

// The cases of ImportedSessionRepositoryError, named ImportedSessionRepositoryError::Case.
enum class ImportedSessionRepositoryErrorCase
{
    invalidArchive,
    unsupportedVersion,
    limitExceeded,
    snapshotConflict,
    timestampRegression
};

template <> struct EnumNames<ImportedSessionRepositoryErrorCase>
{
    static constexpr std::array<std::string_view, 5> names{
        "invalidArchive", "unsupportedVersion", "limitExceeded", "snapshotConflict", "timestampRegression"};
};

// Why imported-conversations.json was not read or a batch not merged; the file is left as it was.
class ImportedSessionRepositoryError final : public TypedError<ImportedSessionRepositoryErrorCase>
{
public:
    using TypedError::TypedError;

    // The user message in the interface language, for a merge of a batch: a refused one imported
    // nothing.
    QString message() const;
    // The same for a save of this copy's own sessions, as the demo switch makes, which brings no
    // batch: what refuses it can only be the file another writer changed, which that names.
    QString changedFileMessage() const;
};

} // namespace ferrolune
