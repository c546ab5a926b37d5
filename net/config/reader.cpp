#include "net/config/reader.h"

#include "net/base/console.h"
#include "net/base/memory.h"
#include "net/config/byte_source.h"
#include "net/config/keywords.h"
#include "platform/dos.h"

namespace tarnel {
namespace {

constexpr int max_field_length = 79;
constexpr int max_include_depth = 8;
constexpr char second_file_name[] = "TCP.CFG";

const char* cfg_file_name = "TARNEL.CFG";
bool read_failed; // ends the files that include the damaged one, too
int include_depth;
bool depth_limit_hit;

struct field {
    char text[max_field_length + 1];
    int length;
};

enum class line_state : uint8_t { Name, Value, Comment };

struct line {
    field name;
    field value;
    line_state state;
    bool quoted;
    bool too_long;
};

void store(line& current, char c) {
    if (c == '\0' || current.state == line_state::Comment) return;
    field& target = current.state == line_state::Name ? current.name : current.value;
    if (target.length == max_field_length) {
        current.too_long = true;
    } else {
        target.text[target.length++] = c;
    }
}

void finish_line(line& current) {
    if (current.name.length > 0 && current.value.length > 0) {
        if (current.too_long) {
            // The value may be a password, and whatever follows a mistyped key may be as well.
            con_fprintf(stderr, "Config line for %.11s is too long, skipped.\n", current.name.text);
        } else {
            cfg_keyword(current.name.text, current.value.text);
        }
    }
    current = {};
}

void take_byte(line& current, char c) {
    if (c == '\r' || c == '\n') return finish_line(current);
    if (current.quoted && c != '"') return store(current, c);
    switch (c) {
    case '"': current.quoted = !current.quoted; break;
    case ' ':
    case '\t': break;
    case '#':
    case ';': current.state = line_state::Comment; break;
    case '=':
        if (current.state == line_state::Name) current.state = line_state::Value;
        break;
    default: store(current, c);
    }
}

// Only finished lines count: the file may have been cut in the middle of its last.
void read_lines(int file) {
    cfg_reader reader{};
    line current{};
    for (char c = 0; !read_failed;) {
        const int count = cfg_getc(reader, file, &c, 1);
        read_failed = count < 0;
        if (count != 1) break;
        take_byte(current, c);
    }
    capfree(reader.buffer);
    dos::close(file);
}

int open_text(const char* path) {
    return dos::open(path, dos::file_mode::text);
}

int open_beside_program(const char* name) {
    const char* program = dos::program_path();
    const size_t drive_length = program[0] && program[1] == ':' ? 2 : 0;
    const char* separator = strrchr(program + drive_length, '\\');
    const size_t directory_length = separator ? separator + 1 - program : drive_length;
    if (directory_length + strlen(name) > max_path) return -1;

    char path[max_path + 1];
    memcpy(path, program, directory_length);
    memcpy(path + directory_length, name, strlen(name) + 1);
    return open_text(path);
}

int open_first_found(const char* path) {
    int file = path ? open_text(path) : open_beside_program(cfg_file_name);
    if (file < 0) file = open_text(cfg_file_name);
    if (file < 0) file = open_text(second_file_name);
    if (file < 0) file = path ? open_text(path) : open_beside_program(second_file_name);
    return file;
}

} // namespace

int cfg_read(const char* path) {
    const int file = open_first_found(path);
    if (file < 0) {
        con_outs("Config file not found\n");
        return cfg_not_found;
    }
    read_failed = false;
    read_lines(file);
    if (!read_failed) return 0;
    con_outs("Error reading config file\n");
    return cfg_read_error;
}

void cfg_set_name(const char* name) {
    cfg_file_name = name;
}

void cfg_include(const char* value) {
    const bool optional = *value == '?';
    const char* path = optional ? value + 1 : value;
    // Held until the outermost INCLUDE returns: otherwise a file that includes itself several
    // times would multiply at every level.
    if (include_depth == 0) depth_limit_hit = false;
    if (include_depth == max_include_depth) depth_limit_hit = true;
    const int file = depth_limit_hit ? -1 : open_text(path);
    if (file >= 0) {
        ++include_depth;
        read_lines(file);
        --include_depth;
    } else if (!optional) {
        con_fprintf(stderr, "Unable to open '%s'\n", path);
    }
}

} // namespace tarnel
