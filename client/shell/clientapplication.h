#pragma once
#include <QApplication>

namespace shell {

// The application object: fonts for the Korean screens, then the main window until it closes.
class ClientApplication final : public QApplication {
    Q_OBJECT
  public:
    ClientApplication(int& argc, char** argv);
    int Run();

    // Font set-up shared with the screens tool.
    static void SetUpFonts();
};

}  // namespace shell
