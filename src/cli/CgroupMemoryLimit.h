#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace cardgen {

// The most memory this process's control group and its ancestors let it use
// (memory.max of cgroup v2, memory.limit_in_bytes of v1, the lowest along the path
// to the hierarchy's root); nothing when no limit is set or none can be read.
// `root` stands for "/" in tests: /proc/self and the mount points are read below it.
[[nodiscard]] std::optional<std::uint64_t> cgroupMemoryLimit(const std::filesystem::path& root = "/");

} // namespace cardgen
