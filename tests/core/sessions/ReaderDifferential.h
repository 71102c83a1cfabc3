#pragma once

#include "core/model/AgentProvider.h"
#include "core/sessions/LocalSessionDirectoryReader.h"
#include "testsupport/Sanitizers.h"

#include <random>
#include <string>

namespace ferrolune::test {

// Under the sanitizers every read is many times slower: runs take fewer steps there.
inline constexpr int differentialSteps = sanitizedBuild ? 60 : 250;

// Makes the files of one agent's session tree for a differential run: where a file goes and
// what it may hold (valid, malformed, truncated). Paths are relative to the home directory.
class SessionTreeGenerator
{
public:
    virtual ~SessionTreeGenerator() = default;

    virtual AgentProvider provider() const = 0;
    // Called once with the home directory of a new tree, before any file is made.
    virtual void begin(const std::string& home);
    // The relative path of a new file; may name a file that is already there.
    virtual std::string newFile(std::mt19937& random) = 0;
    // A whole content for the file at `relative`.
    virtual std::string content(std::mt19937& random, const std::string& relative) = 0;
    // What an agent appends to the file at `relative`: a line, or part of one.
    virtual std::string appendix(std::mt19937& random, const std::string& relative) = 0;
    // The readers' environment (data-root overrides) for a tree under `home`.
    virtual LocalSessionDirectoryReader::Environment environment(const std::string& home) const;
};

// Writes `bytes` over the start of the file at `path` in place and puts its access and
// modification times back: only the status-change time tells that it changed.
void rewriteKeepingTimes(const std::string& path, const std::string& bytes);

// Builds a tree with `generator` and changes it step by step (append, rewrite in place with
// size and mtime restored, replace by rename, delete, add, touch, link); after each step a
// reader kept across the run must read exactly what a fresh reader reads. Reports through
// gtest, naming the seed and step.
void runDifferential(SessionTreeGenerator& generator, unsigned seed, int steps, int sessionLimit);

} // namespace ferrolune::test
