#include "foundation/ui/ActionGate.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <utility>
#include <vector>

namespace ActionGate {

namespace {

struct Waiting {
    QPointer<QObject> context;
    std::function<void()> work;
};

// The window's thread only: questions and their actions run there.
int g_holds = 0;
std::vector<Waiting> g_waiting;

void runWaiting() {
    // Work run here may shut the gate again (a hand-over's scan asks nothing, a deletion does):
    // what is left then waits for that hold to end.
    while (g_holds == 0 && !g_waiting.empty()) {
        Waiting next = std::move(g_waiting.front());
        g_waiting.erase(g_waiting.begin());
        if (next.context) next.work();
    }
}

} // namespace

Hold::Hold() {
    ++g_holds;
}

Hold::~Hold() {
    if (--g_holds > 0 || g_waiting.empty()) return;
    // Not from here: the action's handler is still on the stack.
    QTimer::singleShot(0, QCoreApplication::instance(), &runWaiting);
}

bool shut() {
    return g_holds > 0;
}

void whenOpen(QObject* context, std::function<void()> work) {
    if (g_holds == 0 && g_waiting.empty()) { // else behind what waits already
        work();
        return;
    }
    g_waiting.push_back({context, std::move(work)});
}

} // namespace ActionGate
