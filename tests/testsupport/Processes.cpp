#include "testsupport/Processes.h"

#include <fstream>
#include <string>
#include <unistd.h>

namespace ferrolune::test {

bool processGone(pid_t pid)
{
    for (int attempt = 0; attempt < 5000; ++attempt) {
        // The state follows the command name, which ends with the last ")".
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        const std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t end = content.rfind(')');
        if (end == std::string::npos || end + 2 >= content.size() || content[end + 2] == 'Z')
            return true;
        ::usleep(1000);
    }
    return false;
}

} // namespace ferrolune::test
