#pragma once
#include <QIcon>

namespace app {

// The window icon, drawn here because the program carries no image files.
QIcon MakeAppIcon();

}  // namespace app
