// The file services of platform/dos.h, with the manners of DOS.
#include "platform/dos.h"

#include <cerrno>
#include <cstdio>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/directory.h"

namespace tarnel::dos {
namespace {

struct location {
    std::string folder; // a Linux path that ends in a slash
    std::string name;
};

// The files that are open in text mode, and whether each has met its Ctrl-Z.
std::map<int, bool> text_ended;

std::string existing_name(const location& at) {
    struct stat status {};
    if (lstat((at.folder + at.name).c_str(), &status) == 0) return at.name;
    return directory::at(at.folder).spelling_of(at.name).value_or(at.name);
}

// Follows the directories of a DOS path; its last name stays as it was written.
location locate(const std::string& path) {
    location at{path.find_first_of("\\/") == 0 ? "/" : "./", ""};
    for (const char c : path) {
        if (c != '\\' && c != '/') {
            at.name += c;
        } else if (!at.name.empty()) {
            at = {at.folder + existing_name(at) + '/', ""};
        }
    }
    return at;
}

bool rename_if_free(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Some file systems, NFS among them, do not know the flag.
    return errno == EINVAL && access(to.c_str(), F_OK) != 0 &&
           std::rename(from.c_str(), to.c_str()) == 0;
}

int read_fully(int file, char* buffer, size_t size) {
    size_t count = 0;
    while (count < size) {
        const ssize_t got = ::read(file, buffer + count, size - count);
        if (got < 0) return -1;
        if (got == 0) break;
        count += got;
    }
    return static_cast<int>(count);
}

} // namespace

int open(const char* path, file_mode mode) {
    const location at = locate(path);
    // Without O_NONBLOCK a named pipe would hold the run up for ever.
    const int file = ::open((at.folder + existing_name(at)).c_str(), O_RDONLY | O_NONBLOCK);
    if (file < 0) return -1;
    struct stat status {};
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(file);
        return -1;
    }
    if (mode == file_mode::text) text_ended[file] = false;
    return file;
}

int read(int file, void* buffer, size_t size) {
    char* bytes = static_cast<char*>(buffer);
    const auto text = text_ended.find(file);
    if (text == text_ended.end()) return read_fully(file, bytes, size);
    if (text->second) return 0;

    const int count = read_fully(file, bytes, size);
    const void* end = count > 0 ? memchr(bytes, ctrl_z, count) : nullptr;
    text->second = end != nullptr;
    return end ? static_cast<int>(static_cast<const char*>(end) - bytes) : count;
}

void close(int file) {
    text_ended.erase(file);
    ::close(file);
}

bool rename(const char* from, const char* to) {
    location source = locate(from);
    source.name = existing_name(source);
    const location target = locate(to);
    directory& source_listing = directory::at(source.folder);
    directory& target_listing = directory::at(target.folder);
    if (target_listing.spelling_of(target.name)) return false;
    if (!rename_if_free(source.folder + source.name, target.folder + target.name)) return false;
    source_listing.note_removed(source.name);
    target_listing.note_added(target.name);
    return true;
}

bool findfirst(const char* pattern, find_record& found) {
    const location at = locate(pattern);
    const auto name = directory::at(at.folder).first_match(at.name);
    if (name) std::snprintf(found.name, sizeof found.name, "%s", name->c_str());
    return name.has_value();
}

} // namespace tarnel::dos
