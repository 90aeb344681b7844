/*
 * Wraps QTabWidget: ApplyLook sets the fonts and the style sheet, while InsertItem and GetCurSel
 * forward to insertTab and currentIndex.
 */
#include "shell/tabcontrol.h"

#include <QTabBar>

namespace shell {

TabControl::TabControl(QWidget* parent) : QTabWidget(parent) {}

void TabControl::ApplyLook(const QFont& font) {
    setFont(font);
    // The font is set on the tab bar as well as on the widget itself.
    tabBar()->setFont(font);
    setDocumentMode(false);
    setUsesScrollButtons(false);
    tabBar()->setExpanding(false);
    // The pane moves up one pixel under the tabs, the selected tab is white like the pane, and
    // unselected tabs sit 3 px lower.
    setStyleSheet(
        QStringLiteral("QTabWidget::pane { border: 1px solid #8fa7c6; background: #ffffff; top: -1px; }"
                       "QTabBar::tab { background: #e3eaf4; border: 1px solid #8fa7c6; border-bottom: none;"
                       "  padding: 5px 16px; margin-right: 2px; color: #1f3552; min-width: 60px; }"
                       "QTabBar::tab:selected { background: #ffffff; font-weight: 600; }"
                       "QTabBar::tab:!selected { margin-top: 3px; }"
                       "QTabBar::tab:hover:!selected { background: #f1f5fb; }"));
}

}  // namespace shell
