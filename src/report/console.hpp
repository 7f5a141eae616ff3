// The console and the error output as destinations of layouts.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "report/layout.hpp"

namespace brantover {

// A destination of layouts: characters are gathered in `pending` and handed
// to the stream or file in large pieces.
struct console {
    std::ostream* out = nullptr;
    std::string pending;
    bool failed = false;  // the stream refused a write
    int error = 0;        // errno of that refusal, EIO when none was given
};

inline console make_console(std::ostream& out) {
    console con;
    con.out = &out;
    return con;
}

// Writes the layout to the console and ends its last line.
void write_layout(console& con, layout items);
// Adds lines already rendered by render_layout.
void write_rendered(console& con, std::string_view lines);
// Writes a prompt, leaves its line open and makes it visible.
void write_prompt(console& con, layout items);
// Hands everything gathered to the stream and flushes it. False when the
// stream has refused a write.
bool flush(console& con);

}  // namespace brantover
