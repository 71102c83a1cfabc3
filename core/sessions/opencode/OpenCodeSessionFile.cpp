/*
 * Turns the JSON text of one session file into its facts by scanning for five fixed fields.
 * scanner() lists the paths in the order the index constants number them, so the two must change
 * together. decode() checks the shape first, then takes the time and the three texts, and the
 * first missing value ends it with an exception.
 */
#include "core/sessions/opencode/OpenCodeSessionFile.h"

#include "core/json/Utf8Text.h"
#include "core/sessions/common/LocalDirectoryError.h"

namespace ferrolune {

namespace {

// Indices of the scanner's fields.
constexpr std::size_t idField = 0;
constexpr std::size_t titleField = 1;
constexpr std::size_t directoryField = 2;
constexpr std::size_t timeField = 3;
constexpr std::size_t updatedField = 4;

[[noreturn]] void refuse()
{
    throw LocalDirectoryError(LocalDirectoryError::Case::invalidSessionMetadata);
}

QString requiredText(const JsonLineScanner& scanner, std::size_t field)
{
    const auto text = scanner.string(field);
    if (!text)
        refuse();
    return decodeUtf8(*text);
}

} // namespace

JsonLineScanner OpenCodeSessionFile::scanner()
{
    return JsonLineScanner({{"id"}, {"title"}, {"directory"}, {"time"}, {"time", "updated"}});
}

OpenCodeSessionFile OpenCodeSessionFile::decode(std::string_view content, JsonLineScanner& scanner)
{
    // scan() must run first, because kind() and the later calls report what it found; the
    // left-to-right order of || ensures that.
    if (scanner.scan(content) != JsonKind::object || scanner.kind(timeField) != JsonKind::object)
        refuse();
    const auto milliseconds = scanner.number(updatedField);
    if (!milliseconds)
        refuse();
    return {requiredText(scanner, idField), requiredText(scanner, titleField),
            requiredText(scanner, directoryField), *milliseconds};
}

} // namespace ferrolune
