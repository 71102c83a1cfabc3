#pragma once

#include "core/json/JsonLineScanner.h"

#include <QString>
#include <string_view>

namespace ferrolune {

// What one OpenCode session file says about its session, before it is checked against the
// time of a read. Decoded by a scan, so a 256 KiB file of notes costs no document.
struct OpenCodeSessionFile
{
    QString id;
    QString title;
    QString directory;
    // Milliseconds since 1970.
    double updated = 0;

    // Every key required, with its type; a text parseJson refuses, or a key missing or of
    // the wrong type, throws LocalDirectoryError(invalidSessionMetadata).
    static OpenCodeSessionFile decode(std::string_view content, JsonLineScanner& scanner);
    // The scanner decode() expects.
    static JsonLineScanner scanner();
};

} // namespace ferrolune
