#pragma once
// The program's version, made from the project's version when the build is configured. Only
// the generated version.cpp holds the text, so a new version rebuilds that one file.

namespace pellory {

extern const char kVersionText[]; // "0.2b"
extern const char kAppTitle[];    // the window's title, with the version

} // namespace pellory
