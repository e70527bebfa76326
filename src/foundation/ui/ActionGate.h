#pragma once
// While the user is asked whether an action on the disk may go ahead, and until that action has
// run, nothing else may change what the question named. The question runs an event loop of its
// own, so a hand-over from a later start, or anything else that would scan and refill the views,
// could otherwise run inside it: such work waits at the gate and runs once the gate opens again,
// from the event loop. The window is not raised above an open question either.
#include <QObject>

#include <functional>

namespace ActionGate {

// Keeps the gate shut for its lifetime: from before the question until the action is done.
// Holds nest; the gate opens when the last one ends.
class Hold {
public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
};

// Whether a hold is alive now.
bool shut();

// Runs work at once while the gate is open. Else it waits, in the order given, and runs from the
// event loop once the gate opens; it is dropped when context is gone by then.
void whenOpen(QObject* context, std::function<void()> work);

} // namespace ActionGate
