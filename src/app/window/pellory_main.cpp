// Pellory: the window. Settings, notes and cached events live in Pellory.ini in the directory
// the program is started in.

#include "app/window/window_start.h"

int main(int argc, char** argv) {
    return pellory::app::runApplication(argc, argv);
}
