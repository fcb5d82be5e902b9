/*
 * Finds the lowest memory limit that cgroup v1 or v2 puts on this process. memoryHierarchies reads
 * /proc/self/cgroup for the process's place in each hierarchy that governs memory, and
 * cgroupMounts reads /proc/self/mountinfo for where those hierarchies are mounted.
 * cgroupMemoryLimit pairs each hierarchy with every mount of the same version. lowestLimit then
 * walks from the process's folder under that mount up to the mount's top, reading each level's
 * limit file, and the smallest number over all pairs wins. Every path is read below `root`, and a
 * file that is missing or unreadable adds no limit.
 */
#include "cli/CgroupMemoryLimit.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace cardgen {

namespace {

// cgroup v1 writes "no limit" as the largest page-aligned 63-bit number.
constexpr std::uint64_t kNoLimitFrom = std::uint64_t{1} << 62;

// One line of /proc/self/cgroup whose hierarchy governs memory.
struct Hierarchy {
    bool version2 = false;
    std::string path; // the process's cgroup in it, "/a/b"
};

// A cgroup mount from mountinfo; only cgroup2 mounts and v1 mounts that carry the memory
// controller are kept.
struct CgroupMount {
    bool version2 = false;
    std::string root;       // the hierarchy's folder seen at the mount point
    std::string mountPoint; // where it is mounted
};

// A file that cannot be opened gives no lines, so the callers find nothing in it.
std::vector<std::string> linesOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// True when one comma-separated element equals item exactly: "cpu,memory" has "memory", but
// "memsw" does not match "memory". An empty list has nothing.
bool listHas(std::string_view list, std::string_view item) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (list.substr(0, comma) == item) {
            return true;
        }
        // When there is no further comma, the rest is consumed whole and the loop ends.
        list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
    }
    return false;
}

// Lines "0::/path" (v2) and "4:memory:/path" (v1) of /proc/self/cgroup.
std::vector<Hierarchy> memoryHierarchies(const std::filesystem::path& root) {
    std::vector<Hierarchy> found;
    for (const std::string& line : linesOf(root / "proc/self/cgroup")) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        // A line without two colons is skipped.
        if (second == std::string::npos) {
            continue;
        }
        const std::string_view controllers = std::string_view(line).substr(first + 1, second - first - 1);
        // v2 is hierarchy id 0 with an empty controller list, as in "0::/a". For "4:memory:/a" the
        // controllers are "memory" and the path is "/a".
        const bool version2 = line.compare(0, first, "0") == 0 && controllers.empty();
        if (version2 || listHas(controllers, "memory")) {
            found.push_back({version2, line.substr(second + 1)});
        }
    }
    return found;
}

// Mount points write a space as \040, a tab as \011 and so on.
std::string unescapeOctal(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // This needs the backslash and three more characters. Otherwise, or when they are not
        // three octal digits, the backslash is kept as it is. For example, "\040" becomes one
        // space and i skips the three digits.
        if (text[i] == '\\' && i + 3 < text.size()) {
            int value = 0;
            const auto [end, error] = std::from_chars(text.data() + i + 1, text.data() + i + 4, value, 8);
            if (error == std::errc() && end == text.data() + i + 4) {
                out += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The cgroup mounts of /proc/self/mountinfo: "id parent dev root point options ... - type source super".
std::vector<CgroupMount> cgroupMounts(const std::filesystem::path& root) {
    std::vector<CgroupMount> mounts;
    for (const std::string& line : linesOf(root / "proc/self/mountinfo")) {
        std::istringstream fields(line);
        std::string id, parent, device, mountRoot, mountPoint, field;
        fields >> id >> parent >> device >> mountRoot >> mountPoint;
        // Skips the optional fields up to the lone "-" that separates them from type, source and
        // super options.
        while (fields >> field && field != "-") {
        }
        std::string type, source, superOptions;
        fields >> type >> source >> superOptions;
        // v1 names its controllers among the super options, so a v1 mount counts only when it
        // carries memory.
        if (type == "cgroup2" || (type == "cgroup" && listHas(superOptions, "memory"))) {
            mounts.push_back({type == "cgroup2", unescapeOctal(mountRoot), unescapeOctal(mountPoint)});
        }
    }
    return mounts;
}

std::optional<std::uint64_t> limitIn(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string text;
    if (!(in >> text)) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Anything that is not one plain number, such as "max", counts as no limit, and so does a
    // number at or above 2^62.
    if (error != std::errc() || end != text.data() + text.size() || value >= kNoLimitFrom) {
        return std::nullopt; // "max", or v1's "no limit"
    }
    return value;
}

// The lowest limit from the process's own folder up to the mount point.
std::optional<std::uint64_t> lowestLimit(const std::filesystem::path& root, const Hierarchy& hierarchy,
                                         const CgroupMount& mount) {
    const std::string_view within = hierarchy.path;
    // A root of "/" becomes empty so that every path is below it.
    const std::string_view mountRoot = mount.root == "/" ? "" : std::string_view(mount.root);
    if (!within.starts_with(mountRoot) ||
        (within.size() > mountRoot.size() && within[mountRoot.size()] != '/')) {
        return std::nullopt; // the process's cgroup is not below this mount
    }
    // relative_path drops the leading '/' so that the mount point joins below root instead of
    // replacing it in operator/.
    const std::string top = (root / std::filesystem::path(mount.mountPoint).relative_path()).string();
    std::string_view below = within.substr(mountRoot.size()); // "/a/b", empty at the top
    const char* const file = hierarchy.version2 ? "/memory.max" : "/memory.limit_in_bytes";
    std::optional<std::uint64_t> lowest;
    for (;;) {
        // For "/a/b" this reads top/a/b, then top/a, then top itself. rfind on "/a" finds 0 and
        // leaves below empty, which ends the loop once the top has been read.
        if (const std::optional<std::uint64_t> limit = limitIn(top + std::string(below) + file)) {
            lowest = std::min(lowest.value_or(*limit), *limit);
        }
        if (below.empty()) {
            return lowest;
        }
        below = below.substr(0, below.rfind('/'));
    }
}

} // namespace

std::optional<std::uint64_t> cgroupMemoryLimit(const std::filesystem::path& root) {
    std::optional<std::uint64_t> lowest;
    const std::vector<CgroupMount> mounts = cgroupMounts(root);
    for (const Hierarchy& hierarchy : memoryHierarchies(root)) {
        for (const CgroupMount& mount : mounts) {
            // A v2 hierarchy is looked up only under cgroup2 mounts, and a v1 memory hierarchy
            // only under v1 mounts. A hierarchy with no matching mount adds nothing.
            if (mount.version2 != hierarchy.version2) {
                continue;
            }
            if (const std::optional<std::uint64_t> limit = lowestLimit(root, hierarchy, mount)) {
                lowest = std::min(lowest.value_or(*limit), *limit);
            }
        }
    }
    return lowest;
}

} // namespace cardgen
