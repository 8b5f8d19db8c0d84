// The BMP writer: 24 bits for a 32-bit image, 8 bits with a colour table for a
// palette image. The whole file is built in memory and written in one go.
#include "image_output/bmp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {
// Creates (or empties) the file `path` and writes the bytes into it in one
// write. False when it could not be opened or did not receive every byte (the
// screen layer has raised its error then); a partly written file is removed.
bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    const int32_t number = UnusedFileNumber();
    OpenFile(path, FileMode::Output, number);
    if (UnusedFileNumber() == number) return false;  // not opened
    CloseFile(number);
    OpenFile(path, FileMode::Binary, number);
    if (UnusedFileNumber() == number) return false;
    WriteBytes(number, bytes);
    CloseFile(number);
    std::error_code error;
    if (std::filesystem::file_size(path, error) == bytes.size() && !error) return true;
    std::remove(path.c_str());
    return false;
}

// The same, but the bytes go into a file of `folder` that has no name until all
// of them are in it: a write that fails, and may end the program right there,
// leaves nothing behind. 1 done, 0 failed (the screen layer has raised its
// error), -1 when the file system or /proc cannot do it and nothing was tried.
int32_t WriteUnnamedThenName(const std::string& folder, const std::string& path, const std::string& bytes) {
    const int own = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (own < 0) return -1;
    // The screen layer opens the same file through /proc and writes it.
    const std::string self = "/proc/self/fd/" + std::to_string(own);
    if (::access(self.c_str(), F_OK) != 0) {
        ::close(own);
        return -1;
    }
    const int32_t number = UnusedFileNumber();
    OpenFile(self, FileMode::Binary, number);
    if (UnusedFileNumber() == number) {
        ::close(own);
        return 0;
    }
    WriteBytes(number, bytes);
    CloseFile(number);
    struct stat written {};
    const bool whole = ::fstat(own, &written) == 0 && static_cast<size_t>(written.st_size) == bytes.size();
    const bool named =
        whole && ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
    ::close(own);
    if (whole && !named) return -1;
    return named ? 1 : 0;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
}  // namespace

void SaveBmp(ImageHandle image, const std::string& fileName) {
    const int32_t kind = PixelSize(image);
    if (kind == 0) {
        PrintText("Text modes unsupported!", true);
        EndAfterKeyPress();
    }
    const int32_t bits = kind == 1 ? 8 : 24;
    const int32_t width = ImageWidth(image);
    const int32_t height = ImageHeight(image);

    // Header; the three size fields are filled in once their values are known.
    std::string file = "BM" + Int32Bytes(0) + "ZNTA" + Int32Bytes(0) + Int32Bytes(40) +
                       Int32Bytes(static_cast<uint32_t>(width)) +
                       Int32Bytes(static_cast<uint32_t>(height)) + Int16Bytes(1) + Int16Bytes(bits) +
                       Int32Bytes(0) + Int32Bytes(0) + StringOf(16, 0);
    if (kind == 1) {
        for (int32_t i = 0; i <= 255; ++i) {
            const Color32 c = PaletteColor(i, image);
            file += Chr(c & 255);
            file += Chr((c / 256) & 255);
            file += Chr((c / 65536) & 255);
            file += Chr(0);
        }
    }
    MidAssign(file, 11, Int32Bytes(static_cast<uint32_t>(file.size())));

    const ImageHandle previousSource = CurrentSource();
    SelectSource(image);
    const int32_t rowBytes = bits == 8 ? width : width * 3;
    const std::string pad = StringOf((4 - rowBytes % 4) % 4, 0);
    std::string pixels;
    for (int32_t y = height - 1; y >= 0; --y) {
        std::string row;
        for (int32_t x = 0; x <= width - 1; ++x) {
            const auto v = static_cast<uint32_t>(ReadPixel(x, y));  // low 32 bits
            if (bits == 24) {
                row += Left(Int32Bytes(v), 3);
            } else {
                row += Chr(v & 255);
            }
        }
        pixels += row;
        pixels += pad;
    }
    SelectSource(previousSource);
    MidAssign(file, 35, Int32Bytes(static_cast<uint32_t>(pixels.size())));
    file += pixels;
    MidAssign(file, 3, Int32Bytes(static_cast<uint32_t>(file.size())));

    std::string name = fileName;
    if (LCase(Right(fileName, 4)) != ".bmp") name += ".bmp";

    // A file that refuses writing refuses the new contents too: let the
    // screen layer's open raise its error (the open fails, so nothing is emptied).
    std::error_code error;
    if (std::filesystem::exists(name, error) && ::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0) {
        const int32_t number = UnusedFileNumber();
        OpenFile(name, FileMode::Output, number);
        CloseFile(number);
        return;
    }

    // A folder that takes no new files can still hold a writable target: write
    // it in place, as there is nowhere beside it to prepare the new one.
    if (::faccessat(AT_FDCWD, FolderOf(name).c_str(), W_OK, AT_EACCESS) != 0 &&
        std::filesystem::is_regular_file(name, error)) {
        WriteWholeFile(name, file);
        return;
    }

    // Write beside the target and rename over it only once every byte is on
    // disk, so a failed write never leaves a part of a file under the name.
    const std::string temporary = name + "." + std::to_string(getpid()) + ".tmp";
    int32_t written = WriteUnnamedThenName(FolderOf(name), temporary, file);
    if (written < 0) written = WriteWholeFile(temporary, file) ? 1 : 0;
    if (written == 0) return;
    const bool replacing = std::filesystem::is_regular_file(name, error);
    const std::filesystem::perms keep = std::filesystem::status(name, error).permissions();
    if (std::rename(temporary.c_str(), name.c_str()) != 0) {
        // The name cannot be replaced (a folder of that name, say): write in
        // place, so the screen layer reports why.
        std::remove(temporary.c_str());
        WriteWholeFile(name, file);
        return;
    }
    if (replacing) std::filesystem::permissions(name, keep, error);
}
