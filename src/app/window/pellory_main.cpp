// Pellory: the window. Settings, notes and cached events live in Pellory.ini in the directory
// the program is started in.

#include "app/window/window_start.h"

#include <malloc.h>

int main(int argc, char** argv) {
    // Before anything allocates. glibc raises its mmap threshold to the size of each mapped block
    // that is freed, so after the first large temporaries of the start every later block of that
    // size comes from the heap and, freed, stays there. A fixed threshold keeps large blocks
    // mapped: each goes back to the system as it is freed.
    ::mallopt(M_MMAP_THRESHOLD, pellory::app::kMmapThreshold);
    return pellory::app::runApplication(argc, argv);
}
