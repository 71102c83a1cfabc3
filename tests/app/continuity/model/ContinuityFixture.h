/*
 * Supplies the continuity model tests with a fake workbench store and with records and projects
 * that carry just an id, a title or name equal to it, and the few flags a test varies.
 */
#pragma once

#include "testsupport/workbench/FakeWorkbenchStore.h"

#include <gtest/gtest.h>
#include <memory>

namespace ferrolune::test {

inline ContinuityRecord makeRecord(const QString& id,
                                   ContinuityRecord::State state = ContinuityRecord::State::active,
                                   bool demo = false)
{
    ContinuityRecord record;
    record.id = id;
    record.title = id;
    record.state = state;
    record.isDemo = demo;
    return record;
}

inline IdleProject makeProject(const QString& id, bool longIdle = false)
{
    IdleProject project;
    project.id = id;
    project.displayName = id;
    project.isLongIdle = longIdle;
    return project;
}

// A store of its own per test, at a fixed clock, in real mode.
class ContinuityTest : public ::testing::Test
{
protected:
    // As a base class member it outlives the models that derived fixtures declare.
    std::unique_ptr<FakeWorkbenchStore> store = std::make_unique<FakeWorkbenchStore>();
};

} // namespace ferrolune::test
