// RuntimeError reports and the decision whether to go on.
#include "screen/testing.h"

#include <atomic>
#include <cstdio>

namespace screen {
namespace {

// Empty until SetErrorDecision; while empty, RaiseError uses DefaultErrorDecision.
ErrorDecision decision;
// Read by whichever thread ends the process.
std::atomic<bool> errorRaised{false};

}  // namespace

// The first table entry with this value wins.
const char* ErrorMessage(Error error) {
    for (const ErrorText& entry : ErrorTable) {
        if (entry.error == error) return entry.message;
    }
    return "Unprintable error";
}

void SetErrorDecision(ErrorDecision newDecision) { decision = std::move(newDecision); }

bool DefaultErrorDecision(const ErrorReport& report) {
    std::fprintf(stderr, "%s\n%s\n", report.title.c_str(), report.text.c_str());
    std::fflush(stderr);
    // Any answer other than 1 ends the run with status 1.
    return ShowErrorDialog(report) == 1;
}

bool ErrorRaised() { return errorRaised; }

void ForgetRaisedErrors() { errorRaised = false; }

void RaiseError(Error error, const SrcLoc& loc) {
    // Set before asking, so a run that goes on still ends with status 1.
    errorRaised = true;
    const int32_t number = static_cast<int32_t>(error);
    ErrorReport report;
    report.number = number;
    report.title = "Unhandled Error #" + std::to_string(number) + " - " + ProgramName();
    const char* message = ErrorMessage(error);
    // Measured first with no buffer, then written into one byte more for the terminator, then
    // trimmed back to the text's length.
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
    // Both bounds count: 10 passes for 0..10, 11 raises error 9 and gives false if the run goes
    // on.
    if (index >= lowest && index <= highest) return true;
    screen::RaiseError(screen::Error::SubscriptOutOfRange, loc);
    return false;
}
