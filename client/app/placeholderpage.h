#pragma once
// A tab page whose screen is not in this build yet: it says so plainly instead of showing a blank page.
#include <QWidget>

namespace app {

class PlaceholderPage : public QWidget {
    Q_OBJECT
  public:
    PlaceholderPage(const QString& title, const QString& detail, QWidget* parent);
};

}  // namespace app
