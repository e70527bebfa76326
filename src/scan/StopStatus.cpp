/*
 * A function-local static holds the one stop code, starting at StopNone.
 */
#include "scan/StopStatus.h"

std::atomic<int>& stopStatus() {
    static std::atomic<int> status{StopNone};
    return status;
}
