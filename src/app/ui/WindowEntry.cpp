// The window library's entry point, which the program looks up by name on the window road.
#include "app/WindowLibrary.h"
#include "app/ui/WindowMain.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) int quolmarRunWindow(int argc, char** argv) {
    return runWindow(argc, argv);
}
// The program calls the entry through this type; a change of either signature fails here.
static_assert(std::is_same_v<WindowEntry, decltype(&quolmarRunWindow)>);
