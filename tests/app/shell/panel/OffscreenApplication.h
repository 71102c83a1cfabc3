#pragma once

namespace ferrolune::test {

// One offscreen QGuiApplication for every test of this executable: Qt Quick does not survive a
// second one in the same process.
void ensureOffscreenApplication();

} // namespace ferrolune::test
