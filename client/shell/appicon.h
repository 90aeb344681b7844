#pragma once
#include <QIcon>

namespace shell {

// The window icon, drawn here because the program carries no image files.
QIcon MakeAppIcon();

}  // namespace shell
