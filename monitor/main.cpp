/*
 * Hands the command line to COstrumApp and returns its status.
 */
#include "monitor/service/COstrumApp.h"

int main(int argc, char** argv) {
    kestrava::ostrum::COstrumApp app(argc, argv);
    return app.Run();
}
