/*
 * Creates the application object and returns the exit code of Run.
 */
#include "shell/clientapplication.h"

int main(int argc, char** argv) {
    shell::ClientApplication application(argc, argv);
    return application.Run();
}
