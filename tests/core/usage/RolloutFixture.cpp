/*
 * Builds log text with one JSON object per line and stores it in files whose modification times
 * the tests choose. Each line builder ends its text with a newline, so several results can be
 * joined and passed to write, writeArchived or append. Those three put the bytes down first and
 * call touch last, because writing would replace the chosen time with the current one. Strings
 * enter the JSON unescaped, so ids must hold no quotes or backslashes.
 */
#include "RolloutFixture.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace ferrolune::test {

namespace {

std::string countsJson(const TokenCounts& counts)
{
    return "{\"input_tokens\":" + std::to_string(counts.input) +
           ",\"cached_input_tokens\":" + std::to_string(counts.cached) +
           ",\"output_tokens\":" + std::to_string(counts.output) + "}";
}

} // namespace

std::string isoTime(Instant instant)
{
    // Rounding comes before formatting because most fractions have no exact double: cutting a
    // value just below 20 ms would print 19.
    const auto ms = static_cast<qint64>(std::llround(unixFromInstant(instant) * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))
        .toStdString();
}

std::string identityLine(const std::string& id, Instant created, const std::optional<std::string>& forkedFrom)
{
    std::string line = "{\"timestamp\":\"" + isoTime(created) +
                       "\",\"type\":\"session_meta\",\"payload\":{\"id\":\"" + id + "\"";
    // Without a parent the member is left out, not written as null.
    if (forkedFrom)
        line += ",\"forked_from_id\":\"" + *forkedFrom + "\"";
    return line + ",\"timestamp\":\"" + isoTime(created) + "\",\"cwd\":\"/work\"}}\n";
}

std::string tokenCountLine(Instant at, const TokenCounts& total, const std::optional<TokenCounts>& last)
{
    std::string line = "{\"timestamp\":\"" + isoTime(at) +
                       "\",\"type\":\"event_msg\",\"payload\":{\"type\":\"token_count\",\"info\":{"
                       "\"total_token_usage\":" +
                       countsJson(total);
    if (last)
        line += ",\"last_token_usage\":" + countsJson(*last);
    return line + "}}}\n";
}

std::string usageRecordLine(Instant at, const std::string& response, const TokenCounts& usage,
                            const TokenCounts& thread)
{
    return "{\"timestamp\":\"" + isoTime(at) +
           "\",\"type\":\"token_usage_record\",\"payload\":{\"response_id\":\"" + response +
           "\",\"usage\":" + countsJson(usage) + ",\"thread_token_usage\":" + countsJson(thread) + "}}\n";
}

// m_home is built from m_root, which works because the class declares m_root first.
RolloutHome::RolloutHome() : m_home(m_root.file("codex")) {}

void RolloutHome::touch(const std::string& path, Instant modified)
{
    const double unix = unixFromInstant(modified);
    // The first entry is the access time, the second the modification time, which alone keeps the
    // fraction. Floor keeps the nanoseconds from going negative before 1970: -0.25 gives second -1
    // and 750000000 ns.
    const timespec times[2] = {
        {static_cast<time_t>(std::floor(unix)), 0},
        {static_cast<time_t>(std::floor(unix)), static_cast<long>((unix - std::floor(unix)) * 1e9)}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

std::string RolloutHome::write(const std::string& id, const std::string& content, Instant modified,
                               const std::string& folder)
{
    const std::string directory = m_home + "/sessions/" + folder;
    std::filesystem::create_directories(directory);
    const std::string path = directory + "/rollout-2026-03-10T09-00-00-" + id + ".jsonl";
    writeFile(path, content);
    touch(path, modified);
    return path;
}

std::string RolloutHome::writeArchived(const std::string& id, const std::string& content, Instant modified)
{
    const std::string directory = m_home + "/archived_sessions";
    std::filesystem::create_directories(directory);
    const std::string path = directory + "/rollout-2026-03-01T09-00-00-" + id + ".jsonl";
    writeFile(path, content);
    touch(path, modified);
    return path;
}

void RolloutHome::append(const std::string& path, const std::string& content, Instant modified)
{
    // The temporary stream closes at the end of this statement, so its buffer reaches the file
    // before touch sets the time.
    std::ofstream(path, std::ios::app | std::ios::binary) << content;
    touch(path, modified);
}

} // namespace ferrolune::test
