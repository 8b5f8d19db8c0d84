// RuntimeError reports and the decision whether to go on.
#include "screen/testing.h"

#include <atomic>
#include <cstdio>

namespace screen {
namespace {

ErrorDecision decision;
// Read by whichever thread ends the process.
std::atomic<bool> errorRaised{false};

}  // namespace

const char* ErrorMessage(int32_t number) {
    switch (number) {
    case 4: return "Out of DATA";
    case 5: return "Illegal function call";
    case 7: return "Out of memory";
    case 9: return "Subscript out of range";
    case 52: return "Bad file name or number";
    case 53: return "File not found";
    case 54: return "Bad file mode";
    case 55: return "File already open";
    case 62: return "Input past end of file";
    case 64: return "Bad file name";
    case 68: return "Device unavailable";
    case 70: return "Permission denied";
    case 76: return "Path not found";
    case 258: return "Invalid handle";
    default: return "Unprintable error";
    }
}

void SetErrorDecision(ErrorDecision newDecision) { decision = std::move(newDecision); }

bool DefaultErrorDecision(const ErrorReport& report) {
    std::fprintf(stderr, "%s\n%s\n", report.title.c_str(), report.text.c_str());
    std::fflush(stderr);
    return ShowErrorDialog(report) == 1;
}

bool ErrorRaised() { return errorRaised; }

void ForgetRaisedErrors() { errorRaised = false; }

void RaiseError(int32_t number, const SrcLoc& loc) {
    errorRaised = true;
    ErrorReport report;
    report.number = number;
    report.title = "Unhandled Error #" + std::to_string(number) + " - " + ProgramName();
    const char* message = ErrorMessage(number);
    const int size =
        std::snprintf(nullptr, 0, "Line: %u (in %s)\n%s%s", loc.line(), "main module", message, "\nContinue?");
    report.text.resize(static_cast<size_t>(size) + 1);
    std::snprintf(report.text.data(), report.text.size(), "Line: %u (in %s)\n%s%s", loc.line(), "main module",
                  message, "\nContinue?");
    report.text.resize(static_cast<size_t>(size));
    const bool goOn = decision ? decision(report) : DefaultErrorDecision(report);
    if (!goOn) Shutdown(1);
}

}  // namespace screen

bool CheckSubscript(int64_t index, int64_t lowest, int64_t highest, SrcLoc loc) {
    if (index >= lowest && index <= highest) return true;
    screen::RaiseError(9, loc);
    return false;
}
