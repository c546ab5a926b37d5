// A Linux directory seen as DOS sees one: names match in any case and come in sorted order.
// Listings are kept, since a run searches the mail directory anew for every message.
#pragma once

#include <ctime>
#include <optional>
#include <set>
#include <string>

namespace tarnel::dos {

class directory {
public:
    // The listing of a Linux path that ends in a slash; read again if the directory has changed.
    static directory& at(const std::string& path);

    // The name under which this one exists here, in whatever case.
    std::optional<std::string> spelling_of(const std::string& name) const;
    // The lowest name of a visible regular file that matches a pattern with * and ?.
    std::optional<std::string> first_match(const std::string& pattern);

    // Changes that this process has just made, which spare it a new listing.
    void note_removed(const std::string& name);
    void note_added(const std::string& name);

private:
    struct caseless_order {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using name_set = std::set<std::string, caseless_order>;

    void read_names();
    void select_matches();
    bool matches_search(const std::string& name) const;
    std::optional<std::string> first_regular_match() const;

    std::string path;
    std::optional<timespec> listed_at;
    name_set names;
    std::string search;
    name_set matches;
};

} // namespace tarnel::dos
