/*
 * Binary mode keeps CR LF pairs and zero bytes exactly as stored, so tests can compare files byte
 * for byte, and fixture paths sit under PELLORY_FIXTURES.
 */
#pragma once
// Whole-file reads and writes for the persistence tests.

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "temp_dir.h"

namespace pellory::test {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string fixture(std::string_view name) {
    // For example, "a.ini" becomes the PELLORY_FIXTURES folder followed by "/persistence/a.ini".
    return std::string(PELLORY_FIXTURES) + "/persistence/" + std::string(name);
}

} // namespace pellory::test
