/*
 * Runs a command through the shell with popen. It reads stdout from the pipe and stderr from a
 * file in a scratch directory, which is removed on return.
 */
#include "run_command.h"

#include "temp_dir.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

namespace pellory::test {

CommandOutput runCommand(const std::string& command, const std::filesystem::path& cwd) {
    TempDir dir;
    const std::string errFile = dir.file("err");
    // For command "ls" with cwd /tmp, this runs "cd '/tmp' && ls 2>'…/err'".
    const std::string line =
        (cwd.empty() ? "" : "cd '" + cwd.string() + "' && ") + command + " 2>'" + errFile + "'";
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr)
        return {-1, {}, "popen failed"};
    std::string out;
    std::array<char, 4096> buffer{};
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    std::ifstream in(errFile, std::ios::binary);
    std::string err{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The exit code comes from WEXITSTATUS; a failed popen is reported as code -1.
    return {WEXITSTATUS(status), std::move(out), std::move(err)};
}

} // namespace pellory::test
