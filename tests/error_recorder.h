// Answers Yes to every RuntimeError and records its number while alive; then
// puts `afterwards` in place as the error decision.
#pragma once

#include "screen/testing.h"

#include <cstdint>
#include <utility>
#include <vector>

class ErrorRecorder {
public:
    explicit ErrorRecorder(screen::ErrorDecision afterwards = {}) : afterwards_(std::move(afterwards)) {
        screen::SetErrorDecision([this](const screen::ErrorReport& report) {
            numbers.push_back(report.number);
            return true;
        });
    }
    ~ErrorRecorder() { screen::SetErrorDecision(afterwards_); }
    ErrorRecorder(const ErrorRecorder&) = delete;
    ErrorRecorder& operator=(const ErrorRecorder&) = delete;
    std::vector<int32_t> numbers;

private:
    screen::ErrorDecision afterwards_;
};
