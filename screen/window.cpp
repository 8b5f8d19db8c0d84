// Placeholder until the window is built: a headless layer.
#include "screen/internal.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace screen {
void PublishScreen() {}
void MaybeAutoRefresh() {}
void PushKey(const std::string&) {}
[[noreturn]] void Shutdown(int status) {
    CloseAllFiles();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}
}  // namespace screen

int ScreenMain(int argc, char** argv, void (*entry)(), std::string_view dataText) {
    screen::SetCommandLine(argc, argv);
    screen::SetDataText(dataText);
    entry();
    screen::Shutdown(0);
}

int32_t WindowExists() { return False; }
void PlaceWindow(int32_t, int32_t) {}
void SetTitle(const std::string&) {}
void PresentFrame() {}
std::string ReadKey() { return ""; }
[[noreturn]] void EndProgram() { screen::Shutdown(0); }
[[noreturn]] void EndAfterKeyPress() { screen::Shutdown(0); }
double TimerSeconds(double) { return 0; }
float TimerSeconds() { return 0; }
void Delay(double, SrcLoc) {}
void LimitRate(int32_t) {}
namespace screen {
int ShowErrorDialog(const ErrorReport&) { return -1; }
void SetTimeSource(std::function<double()>) {}
}  // namespace screen
