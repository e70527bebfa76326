#pragma once
// What keeps the library loaded: live objects (controls, their COM objects, class factories) and
// the host's locks. DllCanUnloadNow answers from these counts.
namespace vexdal {

void liveObjectCreated() noexcept;
void liveObjectDestroyed() noexcept;
void serverLock() noexcept;
void serverUnlock() noexcept;

// true when no object lives and no lock is held.
bool serverCanUnload() noexcept;

} // namespace vexdal
