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

    // The user message in the interface language.
    QString message() const;
};

} // namespace ferrolune
