#pragma once

#include "core/json/JsonEnum.h"

#include <QString>
#include <array>
#include <optional>
#include <string_view>

namespace ferrolune {

// A request the read-only client sends to the Codex app-server; its raw value is the method name.
enum class CodexReadMethod
{
    initialize,
    account,
    limits,
    threads,
    turns,
    thread
};

template <> struct EnumNames<CodexReadMethod>
{
    static constexpr std::array<std::string_view, 6> names{
        "initialize",  "account/read",      "account/rateLimits/read",
        "thread/list", "thread/turns/list", "thread/read"};
};

// The method whose name equals `text` exactly; nothing for any other text.
std::optional<CodexReadMethod> codexReadMethod(QStringView text);

} // namespace ferrolune
