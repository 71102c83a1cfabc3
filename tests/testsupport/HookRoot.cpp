#include "testsupport/HookRoot.h"

#include "testsupport/TemporaryDirectory.h"

#include <cerrno>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <sys/stat.h>

namespace ferrolune::test {

namespace {

void makePrivateDirectory(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create " + path);
    ::chmod(path.c_str(), 0700);
}

} // namespace

HookRoot::HookRoot(const std::string& parent) : m_path(parent + "/official-hooks")
{
    makePrivateDirectory(m_path);
    makePrivateDirectory(file("private"));
}

void HookRoot::addProvider(const std::string& provider) const
{
    makePrivateDirectory(file("private/" + provider));
}

void HookRoot::writeConnection(const std::string& provider, bool enabled, const std::string& generation) const
{
    addProvider(provider);
    const nlohmann::json record{{"schemaVersion", 1}, {"enabled", enabled}, {"generation", generation}};
    replace("private/" + provider + "/connection.json", record.dump(2));
}

void HookRoot::writeStatusLine(const std::string& command) const
{
    writeStatusLineRecord(nlohmann::json{{"type", "command"}, {"command", command}}.dump());
}

void HookRoot::writeStatusLineRecord(const std::string& statusLineJson, int schemaVersion) const
{
    addProvider("claude");
    replace("private/claude/original-statusline.json",
            "{\n  \"schemaVersion\" : " + std::to_string(schemaVersion) +
                ",\n  \"statusLine\" : " + statusLineJson + "\n}");
}

void HookRoot::replace(const std::string& relative, const std::string& content) const
{
    const std::string target = file(relative);
    const std::string temporary = target + ".fixture";
    writeFile(temporary, content);
    if (std::rename(temporary.c_str(), target.c_str()) != 0)
        throw std::runtime_error("cannot replace " + target);
}

} // namespace ferrolune::test
