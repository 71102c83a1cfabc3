#pragma once

#include "core/installations/AgentVersionIssue.h"
#include "core/installations/AgentVersionObservation.h"
#include "core/installations/MetadataFailure.h"
#include "testsupport/StoredText.h"
#include "testsupport/TemporaryDirectory.h"

#include <QString>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <sys/stat.h>

namespace ferrolune {

inline void PrintTo(AgentVersionIssue issue, std::ostream* out)
{
    *out << rawValue(issue);
}

inline void PrintTo(const AgentVersionObservation& observation, std::ostream* out)
{
    *out << "{commandFound " << observation.commandFound << ", version "
         << observation.version.value_or(u"nil"_qs).toStdString() << ", " << rawValue(observation.source)
         << ", " << rawValue(observation.issue) << ", package "
         << observation.packageName.value_or(u"nil"_qs).toStdString() << "}";
}

} // namespace ferrolune

namespace ferrolune::test {

// The issue a refused read throws; `none` when it succeeds.
inline AgentVersionIssue issueOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const MetadataFailure& failure) {
        return failure.issue();
    }
    return AgentVersionIssue::none;
}

// Files of a home and of npm prefixes, laid out under one temporary directory.
class InstallationTree
{
public:
    std::string path(const std::string& relative) const { return m_root.file(relative); }
    QString qpath(const std::string& relative) const { return qs(path(relative)); }

    // A file with `content` and `mode`, its directories made.
    std::string file(const std::string& relative, const std::string& content, mode_t mode = 0644) const
    {
        const std::string full = path(relative);
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        writeFile(full, content);
        ::chmod(full.c_str(), mode);
        return full;
    }

    // An executable that, if anything ever started it, would leave `<root>/ran` behind.
    std::string program(const std::string& relative) const
    {
        return file(relative, "#!/bin/sh\ntouch '" + path("ran") + "'\n", 0755);
    }

    // A symbolic link at `relative` holding `target` as written.
    std::string link(const std::string& relative, const std::string& target) const
    {
        const std::string full = path(relative);
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::filesystem::create_symlink(target, full);
        return full;
    }

    std::string directory(const std::string& relative, mode_t mode = 0755) const
    {
        const std::string full = path(relative);
        std::filesystem::create_directories(full);
        ::chmod(full.c_str(), mode);
        return full;
    }

    // An npm package `<prefix>/lib/node_modules/<name>` with a manifest, its program at `entry`
    // and the command `<prefix>/bin/<command>` linked to it.
    void npmPackage(const std::string& prefix, const std::string& name, const nlohmann::json& manifest,
                    const std::string& command, const std::string& entry) const
    {
        const std::string package = prefix + "/lib/node_modules/" + name;
        file(package + "/package.json", manifest.dump());
        program(package + "/" + entry);
        link(prefix + "/bin/" + command, path(package + "/" + entry));
    }

    static nlohmann::json manifest(const std::string& name, const std::string& version,
                                   const nlohmann::json& bin)
    {
        return {{"name", name}, {"version", version}, {"bin", bin}};
    }

private:
    TemporaryDirectory m_root;
};

} // namespace ferrolune::test
