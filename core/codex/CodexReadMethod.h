#pragma once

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

inline constexpr std::array<std::u16string_view, 6> codexReadMethodNames{
    u"initialize",  u"account/read",      u"account/rateLimits/read",
    u"thread/list", u"thread/turns/list", u"thread/read"};

QString rawValue(CodexReadMethod method);
// The method whose name equals `text` exactly; nothing for any other text.
std::optional<CodexReadMethod> codexReadMethod(QStringView text);

} // namespace ferrolune
