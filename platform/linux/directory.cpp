#include "platform/linux/directory.h"

#include <algorithm>
#include <map>

#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>

namespace tarnel::dos {
namespace {

struct stat status_of(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) status = {};
    return status;
}

// A bracket is an ordinary character to DOS.
std::string shell_pattern(const std::string& pattern) {
    std::string escaped;
    for (const char c : pattern) escaped += c == '[' ? std::string("[[]") : std::string(1, c);
    return escaped;
}

} // namespace

bool directory::caseless_order::operator()(const std::string& a, const std::string& b) const {
    const int order = strcasecmp(a.c_str(), b.c_str());
    return order != 0 ? order < 0 : a < b;
}

directory& directory::at(const std::string& path) {
    // Keyed by identity, because two paths may lead to one directory.
    static std::map<std::pair<dev_t, ino_t>, directory> known;
    const struct stat status = status_of(path);
    directory& found = known[{status.st_dev, status.st_ino}];
    found.path = path;
    if (!found.listed_at || found.listed_at->tv_sec != status.st_ctim.tv_sec ||
        found.listed_at->tv_nsec != status.st_ctim.tv_nsec) {
        found.read_names();
    }
    return found;
}

std::optional<std::string> directory::spelling_of(const std::string& name) const {
    // Of all spellings the upper-case one sorts first.
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    const auto found = names.lower_bound(upper);
    if (found == names.end() || strcasecmp(found->c_str(), name.c_str()) != 0) return {};
    return *found;
}

std::optional<std::string> directory::first_match(const std::string& pattern) {
    if (const std::string wanted = shell_pattern(pattern); wanted != search) {
        search = wanted;
        select_matches();
    }
    if (auto found = first_regular_match()) return found;
    // Time stamps are too coarse to prove that nothing has come, and "no mail" has to be true.
    read_names();
    return first_regular_match();
}

void directory::note_removed(const std::string& name) {
    names.erase(name);
    matches.erase(name);
    listed_at = status_of(path).st_ctim;
}

void directory::note_added(const std::string& name) {
    names.insert(name);
    if (matches_search(name)) matches.insert(name);
    listed_at = status_of(path).st_ctim;
}

void directory::read_names() {
    listed_at = status_of(path).st_ctim;
    names.clear();
    if (DIR* stream = opendir(path.c_str())) {
        while (const dirent* entry = readdir(stream)) names.insert(entry->d_name);
        closedir(stream);
    }
    select_matches();
}

void directory::select_matches() {
    matches.clear();
    for (const std::string& name : names) {
        if (matches_search(name)) matches.insert(matches.end(), name);
    }
}

// A name with a backslash in it would turn into a path to some other file.
bool directory::matches_search(const std::string& name) const {
    return name.front() != '.' && name.find('\\') == std::string::npos &&
           fnmatch(search.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

std::optional<std::string> directory::first_regular_match() const {
    for (const std::string& name : matches) {
        if (S_ISREG(status_of(path + name).st_mode)) return name;
    }
    return {};
}

} // namespace tarnel::dos
