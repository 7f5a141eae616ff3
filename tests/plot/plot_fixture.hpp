// brantover-plot run in-process on stored reports made by the program itself.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "plot/plot_tool.hpp"
#include "tools/report_fixture.hpp"

namespace brantover::plot::testing {

using namespace brantover::tools::testing;

struct tool_result {
    int status = -1;
    std::string out, err;
};

struct plot_folder : report_folder {
    // brantover-plot in-process; `path` is where it looks for gnuplot.
    tool_result tool(const std::vector<std::string>& args,
                     const std::string& path = default_path()) {
        std::ostringstream out, err;
        tool_result r;
        r.status = run_plot_tool(args, out, err, path);
        r.out = out.str();
        r.err = err.str();
        return r;
    }

    static std::string default_path() {
        const char* p = std::getenv("PATH");
        return p ? p : "";
    }
};

}  // namespace brantover::plot::testing
