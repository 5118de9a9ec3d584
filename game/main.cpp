// The program: the application system on the primary thread's stack. Its game
// thread creates the game's main system from the record handed to `init` and
// runs the frames; this thread takes the window messages until the window is
// closed.

#include "engine/app/sApp.h"
#include "game/main/sKaldoMain.h"

int main() {
    int32_t code = 0;
    {
        sApp app;
        if (app.init("Brannoc", "Brannoc", &sKaldoMain::DTI, nullptr, 1, 0, 0)) {
            app.setBackgroundMove(true);
            code = app.messageLoop();
        }
    }
    return code;
}
