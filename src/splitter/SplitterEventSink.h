#pragma once
// A host's receiver for the events of `__Splitter`: advise it on the control's connection point and
// it calls the functions set here. Exceptions from the functions stay on the host's side: the sink
// turns them into a failing result.
#include "splitter/ComPtr.h"
#include "splitter/RefCounted.h"
#include "splitter/VexdalInterfaces.h"

#include <cstring>
#include <functional>
#include <variant>

namespace vexdal {

class SplitterEventSink final : public RefCounted<IDispatch> {
public:
    // x, y: press position in twips; set cancel to true to stop the drag.
    using BeforeSplitFunction = std::function<void(float& x, float& y, bool& cancel)>;
    using AfterResizeFunction = std::function<void()>;

    static ComPtr<SplitterEventSink> create() {
        return ComPtr<SplitterEventSink>::adopt(new SplitterEventSink);
    }

    BeforeSplitFunction onBeforeSplit;
    AfterResizeFunction onAfterResize;

    HResult queryInterface(const Guid& iid, void** out) noexcept override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != IID_SplitterEvents) return E_NOINTERFACE;
        *out = static_cast<IDispatch*>(this);
        addRef();
        return S_OK;
    }

    HResult getIdOfName(const char* name, DispId* id) noexcept override {
        if (!name || !id) return E_POINTER;
        if (std::strcmp(name, "BeforeSplit") == 0)
            *id = SplitterEventId::BeforeSplit;
        else if (std::strcmp(name, "AfterResize") == 0)
            *id = SplitterEventId::AfterResize;
        else
            return DISP_E_UNKNOWNNAME;
        return S_OK;
    }

    HResult invoke(DispId id, InvokeKind kind, Variant* args, std::size_t argCount,
                   Variant*) noexcept override {
        if (kind != InvokeKind::Method) return DISP_E_MEMBERNOTFOUND;
        try {
            if (id == SplitterEventId::BeforeSplit) {
                if (argCount != 3 || !args) return DISP_E_BADPARAMCOUNT;
                auto x = variantToFloat(args[0]), y = variantToFloat(args[1]);
                auto cancel = variantToBool(args[2]);
                if (!x || !y || !cancel) return DISP_E_TYPEMISMATCH;
                if (onBeforeSplit) onBeforeSplit(*x, *y, *cancel);
                args[0] = *x;
                args[1] = *y;
                args[2] = *cancel;
                return S_OK;
            }
            if (id == SplitterEventId::AfterResize) {
                if (argCount != 0) return DISP_E_BADPARAMCOUNT;
                if (onAfterResize) onAfterResize();
                return S_OK;
            }
        } catch (...) {
            return E_FAIL;
        }
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    SplitterEventSink() = default;
    ~SplitterEventSink() override = default;
};

} // namespace vexdal
