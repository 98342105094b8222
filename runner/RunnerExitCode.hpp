// The runner's process exit status: all the application learns when the event file is unusable.
#pragma once

namespace kestrane::RunnerExitCode {

// Every plan installed and verified, or every uninstall target moved.
inline constexpr int success = 0;
// Not root, manifest refused, a plan failed, a stop honoured early, an uninstall target refused.
inline constexpr int failure = 1;
// The options of neither mode are all present.
inline constexpr int usage = 2;

} // namespace kestrane::RunnerExitCode
