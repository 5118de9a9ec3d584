#include "game/main/nProgram.h"

#include "engine/app/sApp.h"
#include "game/main/sKaldoMain.h"

int32_t nProgram::run(int32_t argc, const char* const* argv) {
    // The arguments as the process received them are the command line the application
    // system splits again.
    sApp::setCommandLine(sApp::joinArguments(argc, argv).c_str());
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
    return code;
}
