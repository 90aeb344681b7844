#include "shell/clientapplication.h"

int main(int argc, char** argv) {
    app::ClientApplication application(argc, argv);
    return application.Run();
}
