#pragma once

#include "testsupport/TemporaryDirectory.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace ferrolune::test {

// Drives the fake `codex` app-server: writes its script into a private directory, names it in
// the environment the child inherits, and reads back what the fake logged.
class FakeCodexScript final
{
public:
    explicit FakeCodexScript(nlohmann::json script = nlohmann::json::object());
    ~FakeCodexScript();
    FakeCodexScript(const FakeCodexScript&) = delete;
    FakeCodexScript& operator=(const FakeCodexScript&) = delete;

    // The built fake program.
    static std::string executable();
    // Replaces the script for children started from now on.
    void write(nlohmann::json script);
    const TemporaryDirectory& directory() const { return m_directory; }

    // Every logged record, in order.
    std::vector<nlohmann::json> log() const;
    // The requests received (lines with a method and an id), in order.
    std::vector<nlohmann::json> requests() const;
    std::vector<std::string> methods() const;
    // The start records: pid, environment, directory, standard error.
    std::vector<nlohmann::json> starts() const;
    std::vector<std::string> lines() const;

private:
    TemporaryDirectory m_directory;
};

} // namespace ferrolune::test
