#include "scan/StopStatus.h"

std::atomic<int>& StopStatus() {
    static std::atomic<int> status{StopNone};
    return status;
}
