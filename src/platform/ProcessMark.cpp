#include "platform/ProcessMark.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace cardgen {

namespace {

// Field 22 of /proc/PID/stat: the start time; the fields are counted after the
// name in parentheses, which may itself hold spaces and parentheses.
std::string startTimeOf(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos) {
        return {};
    }
    std::istringstream fields(text.substr(nameEnd + 1));
    std::string field;
    for (int i = 3; i <= 22 && (fields >> field); ++i) {
        if (i == 22) {
            return field;
        }
    }
    return {};
}

} // namespace

std::string thisProcessMark() {
    const long pid = ::getpid();
    return std::to_string(pid) + " " + startTimeOf(pid);
}

bool processMarkAlive(std::string_view mark) {
    const std::size_t space = mark.find(' ');
    long pid = 0;
    if (space == std::string_view::npos ||
        std::from_chars(mark.data(), mark.data() + space, pid).ptr != mark.data() + space || pid <= 0) {
        return false;
    }
    const std::string started = startTimeOf(pid);
    return !started.empty() && started == mark.substr(space + 1);
}

} // namespace cardgen
