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
using R = ReportCommand;
using D = DrivesCommand;
using L = ListCommand;
using O = Options;
using B = WindowBars;

constexpr OptionMarks::Mark kMarks[] = {
    // The scan options in the drop-down of the main bar's Start.
    {&B::cbrMain, cmdId(M::cmdListeTOP), &O::CreateListTOP},
    {&B::cbrMain, cmdId(M::cmdListeHardlinks), &O::CreateListHardlink},
    {&B::cbrMain, cmdId(M::cmdListeJunctions), &O::CreateListJunction},
    {&B::cbrMain, cmdId(M::cmdKeineJunctions), &O::NoHardlinks},
    {&B::cbrMain, cmdId(M::cmdFarbigeEbenen), &O::FolderColorFade},
    {&B::cbrMain, cmdId(M::cmdHardlinksEinmal), &O::AddHardlinksOnlyOnce},
    {&B::cbrMain, cmdId(M::cmdProzentbalken), &O::FolderShowPercentBar},
    {&B::cbrMain, cmdId(M::cmdJunctionsEinlesen), &O::ScanHardlinks},
    // Icons in the file-row lists.
    {&B::cbrFiles, cmdId(L::cmdSymbole), &O::ShowIcons},
    {&B::cbrTOP, cmdId(L::cmdSymbole), &O::ShowIconsTop},
    {&B::cbrHardlinks, cmdId(L::cmdSymbole), &O::ShowIconsHardlinks},
    // The view marks of the drive table and the four lists (the tree's has no byte).
    {&B::cbrMain, cmdId(M::cmdLaufwerksliste), &O::DiskinfoVisible},
    {&B::cbrMain, cmdId(M::cmdDateiliste), &O::FilelistVisible},
    {&B::cbrMain, cmdId(M::cmdGroessteDateien), &O::ToplistVisible},
    {&B::cbrMain, cmdId(M::cmdHardlinks), &O::HardlinksVisible},
    {&B::cbrMain, cmdId(M::cmdJunctions), &O::JunctionsVisible},
    // The tree's decimals.
    {&B::cbrReport, cmdId(R::cmdDezimal), &O::SizeFormatNachkommastellenFolders},
    // Decimals of the drive table and the file-row lists.
    {&B::cbrDrives, cmdId(D::cmdDezimal), &O::SizeFormatNachkommastellenDrive},
    {&B::cbrFiles, cmdId(L::cmdDezimal), &O::SizeFormatNachkommastellenFiles},
    {&B::cbrTOP, cmdId(L::cmdDezimal), &O::SizeFormatNachkommastellenTop},
    {&B::cbrHardlinks, cmdId(L::cmdDezimal), &O::SizeFormatNachkommastellenHardlinks},
    // Icon size and captions of the bars.
    {&B::cbrMain, cmdId(M::cmdSymbolgroesse), &O::BigIcons},
    {&B::cbrMain, cmdId(M::cmdSymboltext), &O::SymbolText},
    // Preview and tiling of the lists that have them.
    {&B::cbrFiles, cmdId(L::cmdVorschau), &O::FilePreview},
    {&B::cbrFiles, cmdId(L::cmdTeilung), &O::FilelistTile},
    {&B::cbrTOP, cmdId(L::cmdVorschau), &O::FilePreviewTOP},
    {&B::cbrTOP, cmdId(L::cmdTeilung), &O::FilelistTileTOP},
    {&B::cbrHardlinks, cmdId(L::cmdVorschau), &O::HardlinkPreview},
    {&B::cbrHardlinks, cmdId(L::cmdTeilung), &O::HardlinksTile},
};

// A mark found by its id gives the byte; without the control the byte stays.
void take(const CommandBars* set, int id, std::uint8_t& value) {
    if (const CommandControl* c = set ? set->findControl(id) : nullptr) value = c->isChecked() ? 1 : 0;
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
    if (bars.cbrTOP)
        if (const CommandControl* count = bars.cbrTOP->findControl(cmdId(ListCommand::cmdTopAnzahl)))
            o.TOPmaxcount = count->text().toStdString();
}
