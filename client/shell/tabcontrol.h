#pragma once
// The main window's tab control: the tab look lives here and nowhere else.
#include <QTabWidget>

namespace shell {

class TabControl final : public QTabWidget {
    Q_OBJECT
  public:
    explicit TabControl(QWidget* parent);
    void ApplyLook(const QFont& font);
    int InsertItem(int index, const QString& caption, QWidget* page) {
        return insertTab(index, page, caption);
    }
    int GetCurSel() const { return currentIndex(); }
};

}  // namespace shell
