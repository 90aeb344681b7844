/*
 * Keeps one window size per tab, each starting at the size in its TabStart. Keep records a size
 * the user gives, Load takes sizes from the ini file, and Save writes back only the sizes marked
 * given. Load and Keep both pass sizes through Usable, so anything outside kSmallest to kLargest
 * is ignored.
 */
#include "shell/tabsizes.h"

#include "platform/profile.h"

namespace shell {
namespace {

// Both bounds are inclusive: 200 by 200 and 16384 by 16384 are usable, but 199 wide is not.
bool Usable(QSize size) {
    return size.width() >= TabSizes::kSmallest.width() && size.height() >= TabSizes::kSmallest.height() &&
           size.width() <= TabSizes::kLargest.width() && size.height() <= TabSizes::kLargest.height();
}

// A start key "ORDER" with "WIDTH" gives "ORDER_TAB_WIDTH".
std::string Key(const TabStart& start, const char* what) {
    return std::string(start.key) + "_TAB_" + what;
}

}  // namespace

TabSizes::TabSizes(std::vector<TabStart> tabs) {
    for (const TabStart& t : tabs) tabs_.push_back({t, t.size});
}

QSize TabSizes::For(int tab) const {
    // An index outside the tabs gives an invalid QSize, which the main window replaces with its
    // default size.
    if (tab < 0 || static_cast<std::size_t>(tab) >= tabs_.size()) return {};
    return tabs_[static_cast<std::size_t>(tab)].size;
}

void TabSizes::Keep(int tab, QSize size) {
    if (tab < 0 || static_cast<std::size_t>(tab) >= tabs_.size() || !Usable(size)) return;
    Tab& t = tabs_[static_cast<std::size_t>(tab)];
    // An unchanged size leaves the tab unmarked, so it stays out of the file.
    if (t.size == size) return;
    t.size = size;
    t.given = true;
}

void TabSizes::Load(const std::string& iniPath) {
    for (Tab& t : tabs_) {
        // A missing key reads as 0, which Usable rejects, so the tab keeps its start size.
        const QSize kept(platform::GetProfileInt(iniPath, kTabSizeSection, Key(t.start, "WIDTH"), 0),
                         platform::GetProfileInt(iniPath, kTabSizeSection, Key(t.start, "HEIGHT"), 0));
        if (!Usable(kept)) continue;
        t.size = kept;
        t.given = true;
    }
}

bool TabSizes::Save(const std::string& iniPath) const {
    bool ok = true;
    for (const Tab& t : tabs_) {
        if (!t.given) continue;
        // Using &= keeps writing the remaining keys after a failed write and still reports false
        // at the end.
        ok &= platform::WriteProfileString(iniPath, kTabSizeSection, Key(t.start, "WIDTH"),
                                           std::to_string(t.size.width()));
        ok &= platform::WriteProfileString(iniPath, kTabSizeSection, Key(t.start, "HEIGHT"),
                                           std::to_string(t.size.height()));
    }
    return ok;
}

}  // namespace shell
