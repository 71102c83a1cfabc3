#include "testsupport/CodexCorpus.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace ferrolune::test {

namespace {

constexpr double day = 86400;

class Random
{
public:
    explicit Random(std::uint32_t seed) : m_state(seed * 2654435761u + 1) {}
    std::uint32_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    std::int64_t between(std::int64_t low, std::int64_t high)
    {
        return low + static_cast<std::int64_t>(next() % static_cast<std::uint32_t>(high - low + 1));
    }

private:
    std::uint32_t m_state;
};

std::string iso(Instant instant)
{
    const double unix = unixFromInstant(instant);
    const auto seconds = static_cast<std::time_t>(std::floor(unix));
    const int millis = static_cast<int>(std::lround((unix - std::floor(unix)) * 1000)) % 1000;
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, millis);
    return text;
}

std::string folder(Instant instant)
{
    return iso(instant).substr(0, 10).replace(4, 1, "/").replace(7, 1, "/");
}

std::string uuid(std::uint32_t number)
{
    char text[40];
    std::snprintf(text, sizeof text, "0199b%03x-0000-7000-8000-%012x", number % 4096, number);
    return text;
}

std::string counts(std::int64_t input, std::int64_t output, std::int64_t cached)
{
    return "{\"input_tokens\":" + std::to_string(input) +
           ",\"cached_input_tokens\":" + std::to_string(cached) +
           ",\"output_tokens\":" + std::to_string(output) +
           ",\"reasoning_output_tokens\":0,\"total_tokens\":" + std::to_string(input + output) + "}";
}

} // namespace

CodexCorpus CodexCorpus::generate(const std::string& home, Instant now, std::int64_t inWindowBytes,
                                  std::int64_t olderBytes, std::int64_t largestFile, std::uint32_t seed)
{
    CodexCorpus corpus;
    Random random(seed);
    const Instant today = std::floor(now / day) * day;
    const Instant windowStart = today - 6 * day;
    std::string paragraph;
    while (paragraph.size() < 700)
        paragraph += "Reading the module \\\"core\\\" – 检查读取路径, then running the tests again.\\n";

    for (const bool older : {false, true}) {
        const std::int64_t target = older ? olderBytes : inWindowBytes;
        std::int64_t written = 0;
        while (written < target) {
            const std::uint32_t number = static_cast<std::uint32_t>(corpus.files++);
            // Sizes spread evenly on a log scale between 100 KB and the largest.
            const double span = std::log(static_cast<double>(largestFile) / 100'000.0);
            const double scale = static_cast<double>(random.between(0, 1000)) / 1000.0;
            const std::int64_t size = std::min<std::int64_t>(
                target - written + 1, std::llround(100'000.0 * std::exp(span * scale)));
            // Sessions of the window begin up to two days before it (resumed ones), older ones
            // end before it.
            Instant at =
                older ? windowStart - day * static_cast<double>(random.between(8, 30))
                      : windowStart + static_cast<double>(random.between(-2 * 86400, 6 * 86400 + 40000));
            const Instant created = at;
            const std::string id = uuid(number);
            const std::string directory = home + "/sessions/" + folder(created);
            std::filesystem::create_directories(directory);
            const std::string path =
                directory + "/rollout-" + iso(created).substr(0, 19) + "-" + id + ".jsonl";
            std::ofstream out(path, std::ios::binary);
            std::string line = "{\"timestamp\":\"" + iso(at) +
                               "\",\"type\":\"session_meta\",\"payload\":{\"id\":\"" + id +
                               "\",\"timestamp\":\"" + iso(at) +
                               "\",\"cwd\":\"/work/project\",\"originator\":\"codex_cli_rs\"}}\n";
            out << line;
            std::int64_t fileBytes = static_cast<std::int64_t>(line.size());
            std::int64_t input = 0;
            std::int64_t output = 0;
            std::int64_t cached = 0;
            int turn = 0;
            while (fileBytes < size && (older ? at < windowStart - 3600 : at < now - 60)) {
                for (std::int64_t filler = random.between(1, 6); filler > 0; --filler) {
                    line = "{\"timestamp\":\"" + iso(at) +
                           "\",\"type\":\"response_item\",\"payload\":{\"type\":\"message\",\"role\":"
                           "\"assistant\",\"content\":[{\"type\":\"output_text\",\"text\":\"" +
                           paragraph.substr(0, static_cast<std::size_t>(random.between(200, 700))) +
                           "\"}]}}\n";
                    out << line;
                    fileBytes += static_cast<std::int64_t>(line.size());
                }
                const std::int64_t turnInput = random.between(2000, 40000);
                const std::int64_t turnCached = random.between(0, turnInput);
                const std::int64_t turnOutput = random.between(50, 3000);
                input += turnInput;
                output += turnOutput;
                cached += turnCached;
                line = "{\"timestamp\":\"" + iso(at) +
                       "\",\"type\":\"event_msg\",\"payload\":{\"type\":\"token_count\",\"info\":{\"total_"
                       "token_usage\":" +
                       counts(input, output, cached) +
                       ",\"last_token_usage\":" + counts(turnInput, turnOutput, turnCached) +
                       ",\"model_context_window\":258400},\"rate_limits\":null}}\n";
                out << line;
                fileBytes += static_cast<std::int64_t>(line.size());
                ++corpus.tokenEvents;
                if (turn++ % 4 == 1) {
                    // The same response once more as a usage record, two seconds later.
                    line = "{\"timestamp\":\"" + iso(at + 2) +
                           "\",\"type\":\"token_usage_record\",\"payload\":{\"response_id\":\"resp_" + id +
                           "_" + std::to_string(turn) +
                           "\",\"usage\":" + counts(turnInput, turnOutput, turnCached) +
                           ",\"thread_token_usage\":" + counts(input, output, cached) + "}}\n";
                    out << line;
                    fileBytes += static_cast<std::int64_t>(line.size());
                    ++corpus.tokenEvents;
                }
                if (!older && at >= windowStart && at <= now) {
                    Day& bucket = corpus.expected[static_cast<std::size_t>((at - windowStart) / day)];
                    bucket.input += turnInput;
                    bucket.output += turnOutput;
                    bucket.cached += turnCached;
                }
                at += static_cast<double>(random.between(1, 90)) + 0.125;
            }
            out.close();
            const double unix = unixFromInstant(at);
            const timespec times[2] = {{static_cast<std::time_t>(unix), 0},
                                       {static_cast<std::time_t>(unix), 0}};
            ::utimensat(AT_FDCWD, path.c_str(), times, 0);
            written += fileBytes;
        }
        (older ? corpus.olderBytes : corpus.inWindowBytes) = written;
    }
    return corpus;
}

} // namespace ferrolune::test
