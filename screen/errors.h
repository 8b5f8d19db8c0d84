// The layer's RuntimeErrors: one name per number, one message per name.
#pragma once

#include "screen.h"

#include <cstdint>
#include <string>

namespace screen {

// The value is the number the report shows.
enum class Error : int32_t {
    OutOfData = 4,
    IllegalFunctionCall = 5,
    OutOfMemory = 7,
    SubscriptOutOfRange = 9,
    BadFileNameOrNumber = 52,
    FileNotFound = 53,
    BadFileMode = 54,
    FileAlreadyOpen = 55,
    InputPastEndOfFile = 62,
    BadFileName = 64,
    DeviceUnavailable = 68,
    PermissionDenied = 70,
    PathNotFound = 76,
    InvalidHandle = 258,
};

struct ErrorText {
    Error error;
    const char* message;
};
// Every error with its message.
inline constexpr ErrorText ErrorTable[] = {
    {Error::OutOfData, "Out of DATA"},
    {Error::IllegalFunctionCall, "Illegal function call"},
    {Error::OutOfMemory, "Out of memory"},
    {Error::SubscriptOutOfRange, "Subscript out of range"},
    {Error::BadFileNameOrNumber, "Bad file name or number"},
    {Error::FileNotFound, "File not found"},
    {Error::BadFileMode, "Bad file mode"},
    {Error::FileAlreadyOpen, "File already open"},
    {Error::InputPastEndOfFile, "Input past end of file"},
    {Error::BadFileName, "Bad file name"},
    {Error::DeviceUnavailable, "Device unavailable"},
    {Error::PermissionDenied, "Permission denied"},
    {Error::PathNotFound, "Path not found"},
    {Error::InvalidHandle, "Invalid handle"},
};

// Raises the RuntimeError: reports it and asks the error decision. Returns
// only when the answer is to go on; the caller then yields its failure result.
void RaiseError(Error error, const SrcLoc& loc);
// "Unprintable error" for a value that names no error.
const char* ErrorMessage(Error error);
// Whether a RuntimeError has been raised in this run: a run that went on after
// one ends with status 1, not 0. Tests that run several programs in one
// process forget the earlier ones.
bool ErrorRaised();

struct ErrorReport {
    int32_t number;
    std::string title;  // "Unhandled Error #<n> - <program>"
    std::string text;   // "Line: <n> (in main module)\n<message>\nContinue?"
};

// The error for a failed open (or read) and for a failed write, by errno.
Error OpenError(int error);
Error WriteError(int error);

}  // namespace screen
