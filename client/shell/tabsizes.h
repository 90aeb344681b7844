#pragma once
// The size of the main window for each of its tabs: every tab starts at its own size, and a size the user
// gives the window while a tab is shown is that tab's from then on, and across runs in "Control.ini"
// (section "CMerintaDlg", the keys "<tab>_TAB_WIDTH" and "<tab>_TAB_HEIGHT"). Sizes are those of the
// whole window, frame included.
#include <QSize>
#include <string>
#include <vector>

namespace shell {

// Seen by stored files: the main window's Control.ini section, named as the main window's other
// settings always were.
inline constexpr const char* kTabSizeSection = "CMerintaDlg";

struct TabStart {
    const char* key;  // "ORDER" gives "ORDER_TAB_WIDTH" and "ORDER_TAB_HEIGHT"
    QSize size;
};

class TabSizes {
  public:
    // No window is smaller or larger than this, whatever a settings file says.
    static constexpr QSize kSmallest{200, 200};
    static constexpr QSize kLargest{16384, 16384};

    explicit TabSizes(std::vector<TabStart> tabs);

    QSize For(int tab) const;
    // The user gave the window this size while the tab was shown.
    void Keep(int tab, QSize size);

    // Takes the sizes kept in the file; a missing or unusable one leaves the tab at its start.
    void Load(const std::string& iniPath);
    // Writes the sizes the user gave; the tabs never resized stay out of the file, so that they follow
    // the start sizes of later versions. False when the file could not be written.
    bool Save(const std::string& iniPath) const;

  private:
    struct Tab {
        TabStart start;
        QSize size;
        bool given = false;
    };
    std::vector<Tab> tabs_;
};

}  // namespace shell
