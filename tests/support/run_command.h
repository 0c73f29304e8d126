#pragma once
// A program run by the shell as a test meets it: its exit status and what it wrote to stdout
// and to stderr, apart.

#include <filesystem>
#include <string>

namespace pellory::test {

struct CommandOutput {
    int code;
    std::string out;
    std::string err;
};

// Runs `command` with /bin/sh, in `cwd` when one is given; stderr goes to a scratch file of its
// own, so that a test may still redirect other descriptors in `command`.
CommandOutput runCommand(const std::string& command, const std::filesystem::path& cwd = {});

} // namespace pellory::test
