#include "game/main/nProgram.h"

#include "engine/app/sApp.h"
#include "game/main/sKaldoMain.h"

#include <string>

int32_t nProgram::run(int32_t argc, const char* const* argv) {
    // The arguments as the process received them are the command line the application
    // system splits again.
    const std::string commandLine = sApp::joinArguments(argc, argv);
    sApp::setCommandLine(commandLine.c_str());
    // A command line that names a save file (its extension starts ".Kaldo") starts the
    // game at mission select with that file loaded.
    sKaldoMain::setStartupMode(commandLine.find(".Kaldo") != std::string::npos ? 1 : 0, commandLine.c_str());
    int32_t code = 0;
    {
        // The game thread creates the game's main system from the record handed to
        // `init` and runs the frames; this thread takes the window messages until the
        // window is closed.
        sApp app;
        if (app.init("Brannoc", "Brannoc", &sKaldoMain::DTI, nullptr, 1, 0, 0)) {
            app.setBackgroundMove(true);
            code = app.messageLoop();
        } else if (app.getInitFailure() != sApp::INIT_FAILURE_OTHER_INSTANCE) {
            // The failure has been reported; a script must see it too.
            code = 1;
        }
    }
    sApp::setCommandLine(nullptr);
    sKaldoMain::setStartupMode(0, "");
    return code;
}
