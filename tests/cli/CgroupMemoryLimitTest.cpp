/*
 * Checks cgroupMemoryLimit against fake proc and cgroup files laid out under a temporary root.
 * proc/self/cgroup gives the process's cgroup paths, proc/self/mountinfo gives where cgroup file
 * systems are mounted, and memory.max (version 2) or memory.limit_in_bytes (version 1) files along
 * those paths hold the limits. Each table row writes its files, then expects the lowest limit
 * found walking up toward the mount's root, or no limit at all.
 */
#include "cli/CgroupMemoryLimit.h"

#include "support/TemporaryFolder.h"
#include "support/RowName.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>

namespace cardgen {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
// The rows expect this value in memory.limit_in_bytes to be read as no limit.
constexpr const char* kNoLimitV1 = "9223372036854771712\n";

struct LimitCase {
    std::string_view name;
    // Keyed by path relative to the fake root, mapped to the file's whole text.
    std::map<std::string, std::string> files; // below the fake root
    std::optional<std::uint64_t> limit;
};

class CgroupMemoryLimitTable : public ::testing::TestWithParam<LimitCase> {};

TEST_P(CgroupMemoryLimitTable, ReadsTheLowestLimitOnTheWayUp) {
    const testing::TemporaryFolder root;
    // Parent folders are made first, since each row's paths reach several levels deep.
    for (const auto& [path, text] : GetParam().files) {
        std::filesystem::create_directories((root.path() / path).parent_path());
        testing::writeFile(root.path() / path, text);
    }
    EXPECT_EQ(cgroupMemoryLimit(root.path()), GetParam().limit);
}

// In mountinfo, the fourth field is the root inside the hierarchy and the fifth is the mount
// point. The field after " - " is the file system type, which picks version 2 (cgroup2) or version
// 1 (cgroup).
const std::string kV2Mount = "30 23 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n";
const std::string kV1Mount = "36 32 0:33 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n";

// Version2LimitOnAParent: the leaf says max, so the parent's 419430400 bytes, which is 400 MiB, is
// taken. LowestWins: 200 MiB below 800 MiB gives 200. In the container row, the mount's root
// equals the cgroup path, so the file at the mount point itself applies. Hybrid takes the lower of
// the version 1 and version 2 limits. A mount point with \040 is read as a space. A tmpfs at the
// usual place gives no limit.
INSTANTIATE_TEST_SUITE_P(
    Table, CgroupMemoryLimitTable,
    ::testing::Values(
        LimitCase{"Version2LimitOnAParent",
                  {{"proc/self/cgroup", "0::/user.slice/run.scope\n"},
                   {"proc/self/mountinfo", "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n" + kV2Mount},
                   {"sys/fs/cgroup/user.slice/run.scope/memory.max", "max\n"},
                   {"sys/fs/cgroup/user.slice/memory.max", "419430400\n"}},
                  400 * kMiB},
        LimitCase{"Version2LowestWins",
                  {{"proc/self/cgroup", "0::/a/b\n"},
                   {"proc/self/mountinfo", kV2Mount},
                   {"sys/fs/cgroup/a/b/memory.max", "209715200\n"},
                   {"sys/fs/cgroup/a/memory.max", "838860800\n"}},
                  200 * kMiB},
        LimitCase{"Version2NoLimit",
                  {{"proc/self/cgroup", "0::/a\n"},
                   {"proc/self/mountinfo", kV2Mount},
                   {"sys/fs/cgroup/a/memory.max", "max\n"}},
                  std::nullopt},
        LimitCase{"Version1WithSharedControllers",
                  {{"proc/self/cgroup", "5:cpu,cpuacct:/\n4:cpuacct,memory:/docker/abc\n"},
                   {"proc/self/mountinfo",
                    "36 32 0:33 / /sys/fs/cgroup/cpuacct,memory rw - cgroup cgroup rw,cpuacct,memory\n"},
                   {"sys/fs/cgroup/cpuacct,memory/memory.limit_in_bytes", kNoLimitV1},
                   {"sys/fs/cgroup/cpuacct,memory/docker/abc/memory.limit_in_bytes", "419430400\n"}},
                  400 * kMiB},
        LimitCase{"Version1NoLimit",
                  {{"proc/self/cgroup", "4:memory:/a\n"},
                   {"proc/self/mountinfo", kV1Mount},
                   {"sys/fs/cgroup/memory/memory.limit_in_bytes", kNoLimitV1},
                   {"sys/fs/cgroup/memory/a/memory.limit_in_bytes", kNoLimitV1}},
                  std::nullopt},
        LimitCase{"Version1ContainerSeesItsOwnFolderAsRoot",
                  {{"proc/self/cgroup", "4:memory:/docker/abc\n"},
                   {"proc/self/mountinfo",
                    "36 32 0:33 /docker/abc /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"},
                   {"sys/fs/cgroup/memory/memory.limit_in_bytes", "104857600\n"}},
                  100 * kMiB},
        LimitCase{"HybridTakesTheLowerOfBoth",
                  {{"proc/self/cgroup", "4:memory:/s\n0::/s\n"},
                   {"proc/self/mountinfo", kV1Mount + kV2Mount},
                   {"sys/fs/cgroup/memory/s/memory.limit_in_bytes", "524288000\n"},
                   {"sys/fs/cgroup/s/memory.max", "314572800\n"}},
                  300 * kMiB},
        LimitCase{"MountPointWithASpace",
                  {{"proc/self/cgroup", "0::/a\n"},
                   {"proc/self/mountinfo", "30 23 0:26 / /cg\\040roups rw - cgroup2 cgroup2 rw\n"},
                   {"cg roups/a/memory.max", "1048576\n"}},
                  1 * kMiB},
        LimitCase{"OtherMountsAreNotCgroups",
                  {{"proc/self/cgroup", "0::/a\n"},
                   {"proc/self/mountinfo", "30 23 0:26 / /sys/fs/cgroup rw - tmpfs tmpfs rw\n"},
                   {"sys/fs/cgroup/a/memory.max", "1048576\n"}},
                  std::nullopt},
        LimitCase{"NothingToRead", {}, std::nullopt}),
    RowName());

} // namespace
} // namespace cardgen
