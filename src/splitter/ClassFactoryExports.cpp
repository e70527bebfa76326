// The four entry points of the splitter library.
#include <cstdint>

using HRESULT = std::int32_t;
constexpr HRESULT kClassNotAvailable = static_cast<HRESULT>(0x80040111);

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(const void*, const void*,
                                                                            void** out) {
    if (out) *out = nullptr;
    return kClassNotAvailable;
}
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    return 0;
}
extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
    return 0;
}
extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
    return 0;
}
