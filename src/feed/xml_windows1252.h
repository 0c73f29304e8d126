#pragma once
// A feed declared windows-1252 read byte for byte, the five bytes the code page leaves undefined
// included.

namespace pellory {

// Registers with libxml2 (once, before any parse) a windows-1252 converter that maps every byte,
// the five the code page leaves undefined included, instead of the system's, which refuses
// those five and so loses the whole document.
void registerWindows1252Converter();

} // namespace pellory
