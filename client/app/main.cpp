/*
 * Builds the application object and returns the result of its Run.
 */
#include "app/cmerintaapp.h"

int main(int argc, char** argv) {
    app::CMerintaApp application(argc, argv);
    return application.Run();
}
