#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

namespace ferrolune::test {

// Permission checks mean nothing to root, and CI runs as root. These helpers
// run such cases as an ordinary account, so they are exercised everywhere.

// The account used when dropping privileges ("nobody").
inline constexpr uid_t unprivilegedUid = 65534;
inline constexpr gid_t unprivilegedGid = 65534;

bool runningAsRoot();

// Runs `body` with the privileges of an ordinary account: in a forked child
// that drops to `unprivilegedUid` when running as root, in-process otherwise.
// Failed expectations inside `body` fail the calling test.
void runUnprivileged(const std::function<void()>& body);

// Gives `path` (a directory tree made by the test) to the account `body` runs
// as under runUnprivileged, so the child can work in it.
void handToUnprivileged(const std::string& path);

// A uid other than ours, for files "of another owner". Only root can give a
// file away; an ordinary account finds root-owned files ready-made.
uid_t foreignUid();

} // namespace ferrolune::test
