#pragma once
// The splitter library's binary contract: identities, result codes, dispatch ids and the small
// COM-style interfaces through which the program creates and drives the control. Header-only and
// free of Qt; the library and the program both include it.
//
// Rules every interface follows: methods never throw (they are noexcept; the library catches
// everything at its boundary), an out pointer receives an object with one reference that the caller
// releases, and a failing call leaves *out as nullptr.
#include "splitter/Variant.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexdal {

using HResult = std::int32_t;
using DispId = std::int32_t;

constexpr HResult makeResult(std::uint32_t code) {
    return static_cast<HResult>(code);
}
constexpr bool succeeded(HResult hr) {
    return hr >= 0;
}
constexpr bool failed(HResult hr) {
    return hr < 0;
}

inline constexpr HResult S_OK = 0;
inline constexpr HResult S_FALSE = 1;
inline constexpr HResult E_NOTIMPL = makeResult(0x80004001);
inline constexpr HResult E_NOINTERFACE = makeResult(0x80004002);
inline constexpr HResult E_POINTER = makeResult(0x80004003);
inline constexpr HResult E_FAIL = makeResult(0x80004005);
inline constexpr HResult E_UNEXPECTED = makeResult(0x8000FFFF);
inline constexpr HResult E_OUTOFMEMORY = makeResult(0x8007000E);
inline constexpr HResult E_INVALIDARG = makeResult(0x80070057); // also: a property bag lacks the key
inline constexpr HResult CLASS_E_NOAGGREGATION = makeResult(0x80040110);
inline constexpr HResult CLASS_E_CLASSNOTAVAILABLE = makeResult(0x80040111);
inline constexpr HResult REGDB_E_CLASSNOTREG = makeResult(0x80040154);
inline constexpr HResult CONNECT_E_NOCONNECTION = makeResult(0x80040200);
inline constexpr HResult CONNECT_E_CANNOTCONNECT = makeResult(0x80040202);
inline constexpr HResult SELFREG_E_CLASS = makeResult(0x80040201);
inline constexpr HResult DISP_E_MEMBERNOTFOUND = makeResult(0x80020003);
inline constexpr HResult DISP_E_TYPEMISMATCH = makeResult(0x80020005);
inline constexpr HResult DISP_E_UNKNOWNNAME = makeResult(0x80020006);
inline constexpr HResult DISP_E_OVERFLOW = makeResult(0x8002000A);
inline constexpr HResult DISP_E_BADPARAMCOUNT = makeResult(0x8002000E);
inline constexpr HResult RPC_E_DISCONNECTED = makeResult(0x80010108); // the control's window is gone
inline constexpr HResult RPC_E_WRONG_THREAD = makeResult(0x8001010E);

struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    friend constexpr bool operator==(const Guid&, const Guid&) = default;

    // Reads "{0B6DCA47-C4E4-4114-A7A5-AFDCD5905475}", braces optional, either case.
    static constexpr std::optional<Guid> fromString(std::string_view text) {
        if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
        if (text.size() != 36) return std::nullopt;
        std::array<std::uint8_t, 16> bytes{};
        std::size_t n = 0;
        for (std::size_t i = 0; i < text.size();) {
            if (i == 8 || i == 13 || i == 18 || i == 23) {
                if (text[i] != '-') return std::nullopt;
                ++i;
                continue;
            }
            int hi = hexDigit(text[i]), lo = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
            if (hi < 0 || lo < 0 || n >= bytes.size()) return std::nullopt;
            bytes[n++] = static_cast<std::uint8_t>(hi * 16 + lo);
            i += 2;
        }
        if (n != bytes.size()) return std::nullopt;
        Guid g;
        g.data1 = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
                  (std::uint32_t(bytes[2]) << 8) | bytes[3];
        g.data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
        g.data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
        for (std::size_t i = 0; i < 8; ++i)
            g.data4[i] = bytes[8 + i];
        return g;
    }

    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
    std::string toString() const {
        static constexpr char hex[] = "0123456789ABCDEF";
        std::string s = "{";
        auto put = [&](std::uint64_t v, int digits) {
            for (int i = digits - 1; i >= 0; --i)
                s += hex[(v >> (4 * i)) & 0xF];
        };
        put(data1, 8);
        s += '-';
        put(data2, 4);
        s += '-';
        put(data3, 4);
        s += '-';
        put(data4[0], 2);
        put(data4[1], 2);
        s += '-';
        for (int i = 2; i < 8; ++i)
            put(data4[i], 2);
        s += '}';
        return s;
    }

private:
    static constexpr int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
};

// A class or interface id written in the source; a malformed text does not compile.
consteval Guid guid(std::string_view text) {
    return Guid::fromString(text).value();
}

// Identity of the control and its type library.
inline constexpr Guid CLSID_Splitter = guid("{0B6DCA47-C4E4-4114-A7A5-AFDCD5905475}");
inline constexpr Guid LIBID_Vexdal = guid("{134A1DDC-C1DF-4CCC-88D5-547C9FED2D40}");
inline constexpr int kTypeLibraryMajor = 1;
inline constexpr int kTypeLibraryMinor = 2;
inline constexpr const char* kSplitterProgId = "Vexdal.Splitter";
inline constexpr const char* kThreadingModel = "Apartment"; // create and call on the GUI thread only

// The dispatch interface `_Splitter` and the event interface `__Splitter`.
inline constexpr Guid IID_SplitterDispatch = guid("{912CAA94-55E6-4B11-954C-894C34B0E3C8}");
inline constexpr Guid IID_SplitterEvents = guid("{6D6FA43B-8B5E-474D-A58A-3C8C3CFBE79F}");

// Our own interface shapes. Their ids are our own too: the shapes are not the system's.
inline constexpr Guid IID_IUnknown = guid("{0A941524-B71E-43FB-8D39-F375A4174990}");
inline constexpr Guid IID_IClassFactory = guid("{E818C127-5CAE-4799-945E-13A7D3DEB570}");
inline constexpr Guid IID_IDispatch = guid("{AB5FF5A4-F571-4FE0-9ABD-E7DFEAE83A9D}");
inline constexpr Guid IID_IConnectionPointContainer = guid("{58FFC2A8-0034-4473-9E78-F9256052341E}");
inline constexpr Guid IID_IConnectionPoint = guid("{171DFDBB-6550-4D8D-A439-4052EFE6BFF9}");
inline constexpr Guid IID_IPropertyBag = guid("{F411A0CF-2E21-4A24-851D-E7527EAEE998}");
inline constexpr Guid IID_IPersistPropertyBag = guid("{592EF925-BFE1-4249-99A9-23960BBB219A}");
inline constexpr Guid IID_IObjectWithSite = guid("{5C8C399B-5334-4DCE-9989-A3822F8919FF}");
inline constexpr Guid IID_IControlSite = guid("{2FA06657-06EC-4E80-ACCD-04E3FCCD6658}");

// Dispatch ids of `_Splitter`.
namespace SplitterDispId {
inline constexpr DispId hWnd = 0x68030015;
inline constexpr DispId ControlFullDrag = 0x68030014;
inline constexpr DispId SplitterOrientation = 0x68030013;
inline constexpr DispId ControlProportion = 0x68030012;
inline constexpr DispId SplitterPosition = 0x68030011;
inline constexpr DispId SplitterColorAussen = 0x68030010;
inline constexpr DispId SplitterColorInnen = 0x6803000F;
inline constexpr DispId GripperColor1 = 0x6803002A;
inline constexpr DispId GripperColor2 = 0x68030029;
inline constexpr DispId ControlKeepProportion = 0x6803000E;
inline constexpr DispId SplitterSize = 0x6803000D;
inline constexpr DispId Control1MaxSize = 0x6803000C;
inline constexpr DispId Control2MaxSize = 0x6803000B;
inline constexpr DispId Control1MinSize = 0x6803000A;
inline constexpr DispId Control2MinSize = 0x68030009;
inline constexpr DispId Control1Visible = 0x68030008;
inline constexpr DispId Control2Visible = 0x68030007;
inline constexpr DispId SplitterShowBar = 0x68030006;
inline constexpr DispId SplitterShowGripper = 0x68030005;
inline constexpr DispId Control1Name = 0x68030004;
inline constexpr DispId Control2Name = 0x68030003;
inline constexpr DispId Enabled = 0x6803002C;
inline constexpr DispId SwapControls = 0x68030002;
inline constexpr DispId Control1 = 0x68030001;
inline constexpr DispId Control2 = 0x68030000;
inline constexpr DispId UserControl_Resize = 0x60030028;
inline constexpr DispId ScaleMode = 0x6803002B;
} // namespace SplitterDispId

// Dispatch ids of `__Splitter`.
namespace SplitterEventId {
inline constexpr DispId BeforeSplit = 1; // args: X, Y (float, twips), bCancel (bool, write True to cancel)
inline constexpr DispId AfterResize = 2; // no args
} // namespace SplitterEventId

// Ambient properties the control asks its site for.
namespace AmbientId {
inline constexpr DispId UserMode = -709; // bool: true in run mode (the default without a site)
} // namespace AmbientId

// Values of `SplitterOrientation` (`OrientationConstants`).
inline constexpr std::int32_t kHorizontal = 1; // panes one above the other, bar horizontal
inline constexpr std::int32_t kVertical = 2;   // panes side by side, bar vertical

// Twips per pixel: BeforeSplit reports its position in twips.
inline constexpr int kTwipsPerPixel = 15;

enum class InvokeKind : std::uint16_t { Method = 1, PropertyGet = 2, PropertyPut = 4, PropertyPutRef = 8 };

struct IUnknown {
    virtual HResult queryInterface(const Guid& iid, void** out) noexcept = 0;
    virtual std::uint32_t addRef() noexcept = 0;
    virtual std::uint32_t release() noexcept = 0;

protected:
    ~IUnknown() = default; // objects go away through release(), never through delete
};

struct IClassFactory : IUnknown {
    // outer must be nullptr (no aggregation).
    virtual HResult createInstance(IUnknown* outer, const Guid& iid, void** out) noexcept = 0;
    // true keeps the library loaded (DllCanUnloadNow answers S_FALSE) until the matching false.
    virtual HResult lockServer(bool lock) noexcept = 0;

protected:
    ~IClassFactory() = default;
};

// A dispatch interface: `_Splitter` on the control, `__Splitter` on a host's event sink.
// args are in the member's parameter order (not reversed); by-ref arguments are written back into
// args. A put takes the new value as args[0]. result may be nullptr when the caller wants nothing.
struct IDispatch : IUnknown {
    virtual HResult getIdOfName(const char* name, DispId* id) noexcept = 0;
    virtual HResult invoke(DispId id, InvokeKind kind, Variant* args, std::size_t argCount,
                           Variant* result) noexcept = 0;

protected:
    ~IDispatch() = default;
};

struct IConnectionPoint : IUnknown {
    virtual HResult getConnectionInterface(Guid* iid) noexcept = 0;
    // sink must answer queryInterface for the connection interface; cookie identifies the link.
    virtual HResult advise(IUnknown* sink, std::uint32_t* cookie) noexcept = 0;
    virtual HResult unadvise(std::uint32_t cookie) noexcept = 0;

protected:
    ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
    virtual HResult findConnectionPoint(const Guid& iid, IConnectionPoint** out) noexcept = 0;

protected:
    ~IConnectionPointContainer() = default;
};

struct IPropertyBag : IUnknown {
    // E_INVALIDARG when the bag has no value under name.
    virtual HResult read(const char* name, Variant* value) noexcept = 0;
    virtual HResult write(const char* name, const Variant& value) noexcept = 0;

protected:
    ~IPropertyBag() = default;
};

struct IPersistPropertyBag : IUnknown {
    virtual HResult getClassId(Guid* classId) noexcept = 0;
    virtual HResult initNew() noexcept = 0;               // a brand-new instance
    virtual HResult load(IPropertyBag* bag) noexcept = 0; // an instance the host saved before
    virtual HResult save(IPropertyBag* bag) noexcept = 0; // values equal to their default are left out

protected:
    ~IPersistPropertyBag() = default;
};

struct IObjectWithSite : IUnknown {
    // site may answer IID_IControlSite. The control holds the site until setSite(nullptr), which a
    // host calls before it lets the control go (the two would otherwise hold each other).
    virtual HResult setSite(IUnknown* site) noexcept = 0;
    virtual HResult getSite(const Guid& iid, void** out) noexcept = 0;

protected:
    ~IObjectWithSite() = default;
};

// The host's side of the control: property-change notifications and ambient properties.
struct IControlSite : IUnknown {
    virtual HResult onPropertyChanged(DispId id) noexcept = 0;
    virtual HResult getAmbientProperty(DispId id, Variant* value) noexcept = 0;

protected:
    ~IControlSite() = default;
};

} // namespace vexdal

// The four entry points of the library, C linkage; the only symbols the library exports.
#define VEXDAL_EXPORT __attribute__((visibility("default")))
extern "C" {
// CLASS_E_CLASSNOTAVAILABLE for any class but CLSID_Splitter; iid: IID_IClassFactory or IID_IUnknown.
VEXDAL_EXPORT vexdal::HResult DllGetClassObject(const vexdal::Guid* classId, const vexdal::Guid* iid,
                                                void** out);
// S_OK when no object of the library lives and no lock is held, else S_FALSE.
VEXDAL_EXPORT vexdal::HResult DllCanUnloadNow();
// Write and remove the per-user class registration file under $XDG_DATA_HOME.
VEXDAL_EXPORT vexdal::HResult DllRegisterServer();
VEXDAL_EXPORT vexdal::HResult DllUnregisterServer();
}

// Their types, for lookups through dlsym.
using DllGetClassObjectFunction = vexdal::HResult (*)(const vexdal::Guid*, const vexdal::Guid*, void**);
using DllCanUnloadNowFunction = vexdal::HResult (*)();
using DllRegisterServerFunction = vexdal::HResult (*)();
