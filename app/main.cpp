/*
 * Starts the runtime with a factory building the App and a name-plus-version title.
 */
#include "app/app.h"
#include "framework/runtime/run.h"

int main(int argc, char** argv) {
    return fw::run(
        argc, argv, [](fw::Platform& platform) { return std::make_unique<quenlio::App>(platform); },
        std::string(quenlio::App::NAME) + " " + quenlio::App::VERSION_NUMBER);
}
