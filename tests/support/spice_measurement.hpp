// Measurements made by an independent simulation: ngspice run in batch on
// the realized structure's netlist, its Touchstone file read back. The
// spice tests, the structure's fit's check against ngspice and their
// benchmarks are made of these.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "design/circuit.hpp"
#include "realize/tem_model.hpp"
#include "spice/netlist.hpp"
#include "tools/touchstone_file.hpp"

namespace brantover::testing {

// Runs `ngspice` in batch on `netlist` from the folder `from`; true when it
// wrote `s2p` and said no error, else false with what it said in `said`.
// ngspice 39 ends a batch run that has no .print line with status 1
// whatever its control commands did, so its status tells nothing.
inline bool run_ngspice(const std::string& ngspice, const std::string& netlist,
                        const std::string& s2p, const std::string& from, std::string& said) {
    std::filesystem::create_directories(from);
    std::filesystem::remove(s2p);
    const std::string log = from + "/ngspice.log";
    const std::string command =
        "cd '" + from + "' && " + ngspice + " -b '" + netlist + "' > '" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ostringstream text;
    text << std::ifstream(log).rdbuf();
    said = text.str();
    return status != -1 && std::filesystem::exists(s2p) && said.find("rror") == std::string::npos;
}

// Structure `t` simulated by ngspice over the sweep in the folder `dir`
// (made if missing; its files case.cir and case.s2p replaced): the
// frequencies (Hz) and S-parameters (50 ohm) it wrote. False with one line
// in `error` where no netlist can be made of `t` or ngspice wrote no file.
inline bool spice_response(const std::string& ngspice, const realize::tem_structure& t,
                           const spice::sweep& sweep, const std::filesystem::path& dir,
                           std::vector<double>& freq_hz, std::vector<design::s_params>& s,
                           std::string& error) {
    std::string netlist;
    if (!spice::write_netlist(t, sweep, "measured", "", "case.s2p", netlist, error)) return false;
    std::filesystem::create_directories(dir);
    const std::string cir = (dir / "case.cir").string(), s2p = (dir / "case.s2p").string();
    std::ofstream(cir) << netlist;
    std::string said;
    if (!run_ngspice(ngspice, cir, s2p, dir.string(), said)) {
        error = "ngspice wrote no S-parameters: " + said;
        return false;
    }
    freq_hz.clear();
    s.clear();
    tools::touchstone_summary summary;
    return tools::read_touchstone_file(
        s2p,
        [&](const tools::s_parameters& p) {
            freq_hz.push_back(p.frequency);
            s.push_back({p.s11, p.s21, p.s12, p.s22});
        },
        summary, error);
}

}  // namespace brantover::testing
