/*
 * Writes the script file that a fake child reads at start, and turns the log that child leaves
 * behind into JSON values. The constructor writes the script before it exports the path, and
 * children find it through the inherited environment. The read methods are layers over log(),
 * which reads the file afresh on every call, so results grow while a child runs.
 */
#include "testsupport/fakecodex/FakeCodexScript.h"

#include "testsupport/BuildPaths.h"

#include <cstdlib>
#include <sstream>

namespace ferrolune::test {

namespace {
constexpr const char* scriptVariable = "FERROLUNE_FAKE_CODEX_SCRIPT";
} // namespace

// The variable belongs to the whole process: a later instance replaces the path, and whichever is
// destroyed first unsets it. Keep one alive at a time.
FakeCodexScript::FakeCodexScript(nlohmann::json script)
{
    write(std::move(script));
    ::setenv(scriptVariable, m_directory.file("script.json").c_str(), 1);
}

FakeCodexScript::~FakeCodexScript()
{
    ::unsetenv(scriptVariable);
}

std::string FakeCodexScript::executable()
{
    return binaryDirectory() + "/fake-codex";
}

void FakeCodexScript::write(nlohmann::json script)
{
    // Overwrites a "log" entry the caller passed, because log() reads exactly this path.
    script["log"] = m_directory.file("log.jsonl");
    writeFile(m_directory.file("script.json"), script.dump());
}

std::vector<nlohmann::json> FakeCodexScript::log() const
{
    std::vector<nlohmann::json> records;
    std::istringstream stream(readFile(m_directory.file("log.jsonl")));
    for (std::string line; std::getline(stream, line);)
        records.push_back(nlohmann::json::parse(line));
    return records;
}

std::vector<std::string> FakeCodexScript::lines() const
{
    std::vector<std::string> result;
    for (const nlohmann::json& record : log())
        if (record.contains("line"))
            result.push_back(record["line"].get<std::string>());
    return result;
}

std::vector<nlohmann::json> FakeCodexScript::requests() const
{
    std::vector<nlohmann::json> result;
    for (const std::string& line : lines()) {
        // Received text may not be JSON; parsing without exceptions yields a discarded value,
        // which is_object() turns away.
        const nlohmann::json message = nlohmann::json::parse(line, nullptr, false);
        if (message.is_object() && message.contains("id") && message.contains("method"))
            result.push_back(message);
    }
    return result;
}

std::vector<std::string> FakeCodexScript::methods() const
{
    std::vector<std::string> result;
    for (const nlohmann::json& request : requests())
        result.push_back(request["method"].get<std::string>());
    return result;
}

std::vector<nlohmann::json> FakeCodexScript::starts() const
{
    std::vector<nlohmann::json> result;
    for (const nlohmann::json& record : log())
        if (record.contains("start"))
            result.push_back(record["start"]);
    return result;
}

} // namespace ferrolune::test
