// brantover-design: design data of a filter analysed by Brantover.
#include <iostream>

#include "design_tool/design_tool.hpp"
#include "tools/whole_output.hpp"

int main(int argc, char** argv) {
    brantover::tools::hold_standard_descriptors();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return brantover::design_tool::run_design_tool(args, std::cout, std::cerr);
}
