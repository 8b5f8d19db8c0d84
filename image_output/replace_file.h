#pragma once
#include "screen/screen.h"

#include <string>
#include <string_view>

// Puts `bytes` under `name` so that the name never shows a part of them: they
// go into a new file beside it (unnamed until complete, or under a fresh
// unpredictable short name created exclusively, never through a link), which
// gets its permission bits (the replaced file's, or the umask's) and is then
// renamed over the name. A symbolic link under the name is replaced, never
// written through. Only where the folder takes no new file is an existing
// regular file rewritten in place; a link there is refused.
// False after raising the screen layer's RuntimeError for the failure.
bool ReplaceFile(const std::string& name, std::string_view bytes, SrcLoc loc = SrcLoc::current());
