#include "app/ui/OptionMarks.h"

#include "app/ui/MainBars.h"
#include "commandbars/CommandBars.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "options/Options.h"

#include <algorithm>
#include <cassert>
#include <iterator>

namespace {

using M = MainCommand;
using R = TreeCommand;
using D = DrivesCommand;
using L = ListCommand;
using O = Options;
using B = WindowBars;

constexpr OptionMarks::Mark kMarks[] = {
    // The scan options in the drop-down of the main bar's Start.
    {&B::mainBar, cmdId(M::CollectLargestFiles), &O::CreateListTOP},
    {&B::mainBar, cmdId(M::CollectHardlinks), &O::CreateListHardlink},
    {&B::mainBar, cmdId(M::CollectJunctions), &O::CreateListJunction},
    {&B::mainBar, cmdId(M::LeaveOutJunctions), &O::LeaveOutJunctions},
    {&B::mainBar, cmdId(M::ShadeLevels), &O::FolderColorFade},
    {&B::mainBar, cmdId(M::CountHardlinksOnce), &O::AddHardlinksOnlyOnce},
    {&B::mainBar, cmdId(M::PercentBars), &O::FolderShowPercentBar},
    {&B::mainBar, cmdId(M::EnterJunctions), &O::EnterJunctions},
    // Icons in the file-row lists.
    {&B::fileListBar, cmdId(L::Icons), &O::ShowIcons},
    {&B::largestFilesBar, cmdId(L::Icons), &O::ShowIconsTop},
    {&B::hardlinkBar, cmdId(L::Icons), &O::ShowIconsHardlinks},
    // The view marks of the drive table and the four lists (the tree's has no byte).
    {&B::mainBar, cmdId(M::ViewDriveTable), &O::DiskinfoVisible},
    {&B::mainBar, cmdId(M::ViewFileList), &O::FilelistVisible},
    {&B::mainBar, cmdId(M::ViewLargestFiles), &O::ToplistVisible},
    {&B::mainBar, cmdId(M::ViewHardlinks), &O::HardlinksVisible},
    {&B::mainBar, cmdId(M::ViewJunctions), &O::JunctionsVisible},
    // The tree's decimals.
    {&B::treeBar, cmdId(R::Decimals), &O::SizeDecimalsFolders},
    // Decimals of the drive table and the file-row lists.
    {&B::driveBar, cmdId(D::Decimals), &O::SizeDecimalsDrive},
    {&B::fileListBar, cmdId(L::Decimals), &O::SizeDecimalsFiles},
    {&B::largestFilesBar, cmdId(L::Decimals), &O::SizeDecimalsTop},
    {&B::hardlinkBar, cmdId(L::Decimals), &O::SizeDecimalsHardlinks},
    // Icon size and captions of the bars.
    {&B::mainBar, cmdId(M::BigIcons), &O::BigIcons},
    {&B::mainBar, cmdId(M::IconCaptions), &O::SymbolText},
    // Preview and tiling of the lists that have them.
    {&B::fileListBar, cmdId(L::Preview), &O::FilePreview},
    {&B::fileListBar, cmdId(L::Tile), &O::FilelistTile},
    {&B::largestFilesBar, cmdId(L::Preview), &O::FilePreviewTOP},
    {&B::largestFilesBar, cmdId(L::Tile), &O::FilelistTileTOP},
    {&B::hardlinkBar, cmdId(L::Preview), &O::HardlinkPreview},
    {&B::hardlinkBar, cmdId(L::Tile), &O::HardlinksTile},
};

// A mark found by its id gives the byte; without the control the byte stays.
void take(const CommandBars* set, int id, std::uint8_t& value) {
    if (const CommandControl* c = set ? set->findControl(id) : nullptr) value = c->isChecked() ? 1 : 0;
}

void declareSwitch(const CommandBars* set, int id) {
    if (CommandControl* c = set ? set->findControl(id) : nullptr) c->setSwitch();
}

// The shown-column bytes of a pane from its column toggles.
void takeColumns(const WindowBars& bars, Pane pane, Options& o) {
    const PaneDescriptor& d = paneDescriptor(pane);
    const std::span<std::uint8_t> shown = o.shownColumns(pane);
    for (std::size_t i = 0; i < shown.size(); ++i)
        take(bars.of(pane), columnToggleId(pane, d.positionOfToggle(int(i))), shown[i]);
}

} // namespace

std::span<const OptionMarks::Mark> OptionMarks::all() {
    return kMarks;
}

const OptionMarks::Mark& OptionMarks::of(std::uint8_t Options::*flag) {
    const auto* m = std::find_if(std::begin(kMarks), std::end(kMarks),
                                 [flag](const Mark& mark) { return mark.flag == flag; });
    assert(m != std::end(kMarks));
    return *m;
}

bool OptionMarks::checked(const WindowBars& bars, std::uint8_t Options::*flag) {
    const Mark& m = of(flag);
    return markOf(bars.*m.set, m.id);
}

void OptionMarks::read(const WindowBars& bars, Options& o) {
    for (const Mark& m : kMarks)
        take(bars.*m.set, m.id, o.*m.flag);
    for (const PaneDescriptor* pane : kPanes)
        takeColumns(bars, pane->pane, o);
    if (bars.largestFilesBar)
        if (const CommandControl* count = bars.largestFilesBar->findControl(cmdId(ListCommand::TopCount)))
            o.TOPmaxcount = count->text().toStdString();
}

void OptionMarks::declareSwitches(const WindowBars& bars) {
    for (const Mark& m : kMarks)
        declareSwitch(bars.*m.set, m.id);
    declareSwitch(bars.mainBar, cmdId(MainCommand::ViewTree));
    for (const PaneDescriptor* pane : kPanes)
        for (int i = 0; i < pane->toggleCount(); ++i)
            declareSwitch(bars.of(pane->pane), columnToggleId(pane->pane, pane->positionOfToggle(i)));
}
