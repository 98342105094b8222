// Where a stand-in keeps what it must find again (its call log and call tally, attached images,
// shown prompts) and where it finds its fault settings: "<root>/.standin/<uid>/", one folder per
// effective user.
//
// A folder counts only when it is the effective user's and nobody else may write it, and a file
// in it only when it is a regular file of that user: then nothing a stand-in reads or writes,
// root's included, can have been put there by another user. A missing folder is made (mode
// 0755) where the user may; a Mac root laid out by root makes each user's folder beforehand.
// Every name is opened relative to the opened folder, never through a link and never waiting on
// a FIFO, and a file made here has its mode whatever the umask.
#pragma once

#include "common/Fd.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace standin {

class StateFolder {
public:
    StateFolder() = default; // no folder: nothing is kept
    explicit StateFolder(const std::filesystem::path& macRoot);

    // False when the folder is missing and cannot be made, or is not the user's alone.
    bool usable() const { return static_cast<bool>(folder_); }

    // The file's bytes; std::nullopt when it is missing or not a file of the user.
    std::optional<std::string> read(std::string_view name) const;
    // Appends the bytes in one write, which concurrent appends never split, making the file
    // when missing. Returns where this write ended (the file's size just after it), or
    // std::nullopt when the bytes could not be appended.
    std::optional<off_t> append(std::string_view name, std::string_view bytes) const;
    // The file open for reading and writing, made when missing; not open when that fails.
    Fd openForUpdate(std::string_view name) const;

private:
    Fd open(std::string_view name, int flags) const;

    Fd folder_;
};

// Every byte from the start of an open file.
std::optional<std::string> readAll(int fd);

} // namespace standin
