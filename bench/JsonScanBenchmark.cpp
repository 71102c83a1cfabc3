// Reading three fields from each line of a JSONL log: the simdjson scanner against parseJson,
// on a Claude Code log of long lines and on lines that are not JSON objects at all.
#include "core/json/JsonAccept.h"
#include "core/json/JsonDecodeError.h"
#include "core/json/JsonLineScanner.h"

#include <benchmark/benchmark.h>
#include <string>
#include <string_view>

namespace {

using namespace ferrolune;

constexpr std::size_t logSize = 16 * 1024 * 1024;

// Assistant and user lines as Claude Code writes them, with texts of a few kilobytes that hold
// escapes and non-ASCII letters.
std::string claudeLog()
{
    std::string paragraph;
    while (paragraph.size() < 600)
        paragraph += R"(Der Prüfer liest \"alles\" – 読み取り専用.\n\tfn main() { println!(\"{}\", 42); }\n)";
    std::string log;
    for (int line = 0; log.size() < logSize; ++line) {
        std::string text;
        for (int part = 0; part <= line % 16; ++part)
            text += paragraph;
        const std::string id = std::to_string(line);
        if (line % 3 == 0) {
            log +=
                R"({"parentUuid":"a1b2c3d4-0000-4000-8000-)" + id +
                R"(","isSidechain":false,"userType":"external",)"
                R"("cwd":"/home/user/project","sessionId":"0f8fad5b-d9cb-469f-a165-70867728950e","type":"user",)"
                R"("message":{"role":"user","content":")" +
                text + R"("},"uuid":"u-)" + id + R"(","timestamp":"2025-06-01T10:00:00.000Z"})" + "\n";
        } else {
            log +=
                R"({"parentUuid":"u-)" + id +
                R"(","isSidechain":false,"type":"assistant","message":{"id":"msg_)" + id +
                R"(","type":"message","role":"assistant","model":"claude-sonnet-4",)"
                R"("content":[{"type":"text","text":")" +
                text + R"("}],"stop_reason":null,"usage":{"input_tokens":)" + std::to_string(1000 + line) +
                R"(,"cache_creation_input_tokens":0,"cache_read_input_tokens":20480,"output_tokens":512}},)"
                R"("requestId":"req_)" +
                id + R"(","uuid":"a-)" + id + R"(","timestamp":"2025-06-01T10:00:01.500Z"})" + "\n";
        }
    }
    return log;
}

// Lines a log may hold besides its records: bare words and bare numbers.
std::string nonJsonLines()
{
    std::string lines;
    while (lines.size() < logSize / 16)
        lines += "x\n1\n";
    return lines;
}

const std::string& input(const benchmark::State& state)
{
    static const std::string log = claudeLog();
    static const std::string other = nonJsonLines();
    return state.range(0) == 0 ? log : other;
}

const std::vector<JsonFieldPath> fields{{"type"}, {"timestamp"}, {"message", "usage", "input_tokens"}};

void scanner(benchmark::State& state)
{
    const std::string& buffer = input(state);
    JsonLineScanner scan(fields);
    for (auto _ : state) {
        std::size_t found = 0;
        scan.scanLines(buffer, [&](std::string_view, std::optional<JsonKind> root) {
            if (root == JsonKind::object)
                found += static_cast<std::size_t>(scan.contains(0)) + scan.contains(1) + scan.contains(2);
        });
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(buffer.size()));
}

// What a reader does today: parse each line, skip what throws or is not an object.
template <bool throws> void document(benchmark::State& state)
{
    const std::string& buffer = input(state);
    for (auto _ : state) {
        std::size_t found = 0;
        for (std::string_view rest = buffer; !rest.empty();) {
            const std::size_t end = rest.find('\n');
            const std::string_view line = rest.substr(0, end);
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            std::optional<Json> value;
            if constexpr (throws) {
                try {
                    value = parseJson(line);
                } catch (const JsonDecodeError&) {
                }
            } else {
                value = tryParseJson(line);
            }
            if (!value || !value->is_object())
                continue;
            found += static_cast<std::size_t>(value->contains("type")) + value->contains("timestamp");
            if (const auto message = value->find("message"); message != value->end() && message->is_object())
                found += message->contains("usage");
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(buffer.size()));
}

} // namespace

// Argument 0: the Claude Code log; 1: lines that are not JSON objects.
BENCHMARK(scanner)->Name("JsonLineScanner")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(document<true>)->Name("parseJson")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(document<false>)->Name("tryParseJson")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
