#pragma once
// Shared pieces of the splitter tests: activation through the real manifest with the library of the
// build folder, a host site and a property bag that record what the control does, and a host window
// holding one splitter with two named panes.
#include "app/ui/ComActivation.h"
#include "app/ui/VexdalSplitter.h"
#include "splitter/ComPtr.h"
#include "splitter/MemoryPropertyBag.h"
#include "splitter/RefCounted.h"
#include "splitter/VexdalInterfaces.h"

#include <QString>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

namespace splitter_test {

using namespace vexdal;

// The program's activation context, loading modules from the build folder.
inline ComActivation& activation() {
    ComActivation& a = ComActivation::instance();
    a.setModuleFolder(qEnvironmentVariable("QUOLMAR_BUILD_DIR").toStdString());
    return a;
}

inline QString describe(const Variant& v) {
    if (std::holds_alternative<std::monostate>(v)) return QStringLiteral("<empty>");
    if (auto b = std::get_if<bool>(&v))
        return *b ? QStringLiteral("bool true") : QStringLiteral("bool false");
    if (auto i = std::get_if<std::int16_t>(&v)) return QStringLiteral("int16 %1").arg(*i);
    if (auto i = std::get_if<std::int32_t>(&v))
        return QStringLiteral("int32 %1 (0x%2)").arg(*i).arg(quint32(*i), 0, 16);
    if (auto f = std::get_if<float>(&v)) return QStringLiteral("float %1").arg(double(*f), 0, 'g', 9);
    if (auto s = std::get_if<std::string>(&v))
        return QStringLiteral("string \"%1\"").arg(QString::fromStdString(*s));
    if (auto h = std::get_if<WidgetHandle>(&v))
        return QStringLiteral("widget %1").arg(quintptr(h->widget), 0, 16);
    return QStringLiteral("?");
}

inline QString hr(HResult r) {
    return QStringLiteral("0x%1").arg(quint32(r), 8, 16, QLatin1Char('0'));
}

// A host site: records every property-change notification and reports run or design mode.
class RecordingSite final : public RefCounted<IControlSite> {
public:
    static ComPtr<RecordingSite> create() { return ComPtr<RecordingSite>::adopt(new RecordingSite); }

    HResult queryInterface(const Guid& iid, void** out) noexcept override {
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IControlSite) return E_NOINTERFACE;
        *out = static_cast<IControlSite*>(this);
        addRef();
        return S_OK;
    }
    HResult onPropertyChanged(DispId id) noexcept override {
        changes.push_back(id);
        return S_OK;
    }
    HResult getAmbientProperty(DispId id, Variant* value) noexcept override {
        if (id != AmbientId::UserMode) return E_INVALIDARG;
        *value = userMode;
        return S_OK;
    }

    std::vector<DispId> changes;
    bool userMode = true;
};

// A property bag that remembers the order in which keys are read.
class RecordingBag final : public RefCounted<IPropertyBag> {
public:
    static ComPtr<RecordingBag> create(MemoryPropertyBag::Entries entries = {}) {
        auto bag = ComPtr<RecordingBag>::adopt(new RecordingBag);
        bag->m_inner = MemoryPropertyBag::create(std::move(entries));
        return bag;
    }

    HResult queryInterface(const Guid& iid, void** out) noexcept override {
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IPropertyBag) return E_NOINTERFACE;
        *out = static_cast<IPropertyBag*>(this);
        addRef();
        return S_OK;
    }
    HResult read(const char* name, Variant* value) noexcept override {
        reads.emplace_back(name);
        return m_inner->read(name, value);
    }
    HResult write(const char* name, const Variant& value) noexcept override {
        return m_inner->write(name, value);
    }

    std::vector<std::string> reads;

private:
    ComPtr<MemoryPropertyBag> m_inner;
};

// A shown host window with one splitter of the given client size and two named panes, created
// through the manifest. Counts AfterResize through the event interface.
struct SplitterHost {
    explicit SplitterHost(int width = 300, int height = 200, bool bindPanes = true) {
        host.resize(800, 600);
        host.show();
        std::string error;
        spl = VexdalSplitter::create(activation(), &host, &error);
        if (!spl) qFatal("splitter not created: %s", error.c_str());
        widget()->setGeometry(0, 0, width, height);
        widget()->show();
        pane1 = new QWidget(&host);
        pane1->setObjectName(QStringLiteral("tvwPL"));
        pane2 = new QWidget(&host);
        pane2->setObjectName(QStringLiteral("picFiles"));
        spl.onAfterResize([this] { ++afterResize; });
        if (bindPanes) {
            spl.setControl1(pane1);
            spl.setControl2(pane2);
        }
        afterResize = 0;
    }

    QWidget* widget() const { return spl.widget(); }
    int position() const { return spl.getInt(SplitterDispId::SplitterPosition); }
    HResult put(DispId id, Variant v) { return spl.put(id, std::move(v)); }
    // The bar's first pixel column (side by side) or row (one above the other), mid-way along it.
    QPoint onBar(bool horizontalBar = false) const {
        const int p = position();
        return horizontalBar ? QPoint(widget()->width() / 2, p + 1) : QPoint(p + 1, widget()->height() / 2);
    }

    QWidget host;
    VexdalSplitter spl;
    QWidget* pane1 = nullptr;
    QWidget* pane2 = nullptr;
    int afterResize = 0;
};

} // namespace splitter_test
