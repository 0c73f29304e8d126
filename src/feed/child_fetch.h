#pragma once
// The window's fetch: `pellory-cli fetch --json URL` in a child process, so that libcurl,
// libxml2 and whatever a hostile feed does to them (a crash, a hang, a memory bomb) stay out of
// the process that holds the user's notes. The child limits itself (time, memory, dies with its
// parent); the parent caps what it reads, keeps its own deadline, and takes any signal, non-zero
// status, or missing, oversized or malformed output for a failed fetch.

#include "feed/download.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace pellory {

// The child's own bounds (`pellory-cli fetch` sets them on itself; the window repeats the memory
// limit from outside). Sanitizer builds reserve terabytes of address space and cannot start
// under a memory limit, so they go without one.
inline constexpr unsigned kFetchDeadlineSeconds = 75;
inline constexpr unsigned long kFetchMemoryBytes = 512ul << 20;
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kFetchMemoryLimited = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kFetchMemoryLimited = false;
#else
inline constexpr bool kFetchMemoryLimited = true;
#endif
#else
inline constexpr bool kFetchMemoryLimited = true;
#endif

struct ChildFetchLimits {
    // Past the child's own deadline (75 s), so that the child's word comes first.
    std::chrono::milliseconds deadline{std::chrono::seconds(80)};
    // Far above the largest output a capped body can give.
    std::size_t maxOutput = 64u << 20;
};

// A fetch through `program` (an absolute path; never looked up on PATH), in a process group of
// its own that is killed whole at the deadline, on cancel and once the child has ended. The child
// gets the window's locale and zone through the environment, "now" as an argument, and no
// descriptor but its pipes. It is killed at once when `cancel` is set.
FeedFetch childProcessFetch(std::string program, ChildFetchLimits limits = {});

// The companion beside the running program (the folder of /proc/self/exe), else in the folder
// it is installed to; empty when neither is known (the fetch then fails and says why).
std::string companionBesideThisProgram();
// The same with the installed folder given (nullptr: none).
std::string companionBesideThisProgram(const char* installedDir);

} // namespace pellory
