// --realize and its options.
#include "design_tool/realization_options.hpp"

#include <cstdio>

#include "design_tool/option_readers.hpp"

namespace brantover::design_tool {

namespace {

using realize::metal;
using realize::realization_kind;
using shape = crosssection::rod_shape;

// meaning() returns the first entry of a table for a word it does not find, so each table's order
// also sets its fallback; the words here are the realize module's own names.
const std::vector<std::pair<std::string, realization_kind>> kind_words = {
    {realize::kind_name(realization_kind::combline), realization_kind::combline},
    {realize::kind_name(realization_kind::interdigital), realization_kind::interdigital}};
// Round first: meaning() falls back to it, though read_realization_options looks the word up only
// when --rods was given.
const std::vector<std::pair<std::string, shape>> rod_words = {{"round", shape::round},
                                                              {"bar", shape::bar}};
// Copper first as the fallback; the words are realize::metal_name's, which
// realization_options_text prints back, so the report shows the same spelling the option takes.
const std::vector<std::pair<std::string, metal>> metal_words = {
    {realize::metal_name(metal::copper), metal::copper},
    {realize::metal_name(metal::silver), metal::silver},
    {realize::metal_name(metal::aluminium), metal::aluminium},
    {realize::metal_name(metal::brass), metal::brass}};
using fullwave::mesh_level;
// r.mesh is set from this table only when --em-mesh was given; otherwise the request keeps its own
// mesh.
const std::vector<std::pair<std::string, mesh_level>> mesh_words = {
    {fullwave::level_name(mesh_level::coarse), mesh_level::coarse},
    {fullwave::level_name(mesh_level::normal), mesh_level::normal},
    {fullwave::level_name(mesh_level::fine), mesh_level::fine}};

// %.*g keeps `digits` significant digits and drops trailing zeros: number(25.0, 6) gives "25",
// number(0.5, 4) gives "0.5"; snprintf cuts an over-long result instead of writing past the
// buffer.
std::string number(double v, int digits) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, v);
    return buffer;
}

}  // namespace

// Each setting a realize::failure can name maps to the option that gives it; --n and --design are
// not among the options added in this file.
const char* option_of(realize::setting s) {
    switch (s) {
        case realize::setting::line_impedance: return "--line-impedance";
        case realize::setting::theta0: return "--theta0";
        case realize::setting::bar_thickness: return "--bar-thickness";
        case realize::setting::housing_height: return "--housing-height";
        case realize::setting::tap_wire_diameter: return "--tap-wire-diameter";
        case realize::setting::conductivity: return "--conductivity";
        case realize::setting::resonators: return "--n";
        case realize::setting::design: return "--design";
    }
    // Reached only for a value outside the enumerators; the empty name keeps option_text from
    // building a string from a null pointer.
    return "";
}

// The failure composes its own line and calls back for the name of each setting it mentions, so
// the message names the option the user typed.
std::string option_text(const realize::failure& why) {
    return why.text([](realize::setting s) { return std::string(option_of(s)); });
}

// Each add call's order is the order of the help within its group; the pointers stored in `c` are
// read later by realization_needs and read_realization_options, so this must run before either.
void add_realization_options(CLI::App& app, realization_command& c) {
    CLI::App& realization = add_option_group(
        app, "Realization", "needs a bandpass filter; the options after --realize need it");
    c.realize = add_word_option(realization, "--realize", c.kind, kind_words,
                                "Realize the bandpass filter as combline or interdigital rods in "
                                "a housing: dimensions, loading capacitances, taps, unloaded Q");
    c.rods_option = add_word_option(realization, "--rods", c.rods, rod_words,
                                    "Round rods (default) or rectangular bars");
    c.bar_thickness_option = add_real_option(
        realization, option_of(realize::setting::bar_thickness), c.bar_thickness,
        "Thickness of the bars across the covers (default a fifth of the housing height), mm; "
        "needs --rods bar",
        "MM");
    c.housing_height_option = add_real_option(
        realization, option_of(realize::setting::housing_height), c.housing_height,
        "Inner height of the housing, the covers' spacing (default a twelfth of a wavelength at "
        "Fo), mm",
        "MM");
    // One option serves two uses; realization_needs decides which need applies from whether
    // --realize was given.
    c.theta0_option = add_real_option(realization, option_of(realize::setting::theta0), c.theta0,
                                      "Electrical length of the combline resonators at Fo, 20 to "
                                      "75 degrees (default 45); needs --realize combline, or "
                                      "--fit without --realize: the fit's model follows "
                                      "combline lines of this length (default quarter-wave)",
                                      "DEG");
    c.line_impedance_option = add_real_option(
        realization, option_of(realize::setting::line_impedance), c.line_impedance,
        "Impedance of each rod alone in the housing, 20 to 150 ohm (default 70)", "OHM");
    c.metal_option = add_word_option(realization, "--metal", c.metal, metal_words,
                                     "Metal of rods and housing (default copper)");
    c.conductivity_option = add_real_option(
        realization, option_of(realize::setting::conductivity), c.conductivity,
        "Conductivity of rods and housing instead of --metal, 1e6 to 1e8 S/m", "S_PER_M");
    c.tap_wire_option = add_real_option(
        realization, option_of(realize::setting::tap_wire_diameter), c.tap_wire_diameter,
        "Diameter of the round wires from the connectors to the tapped rods (default 1.27, an "
        "SMA connector's centre pin, but no thinner than a 40th and no thicker than a fifth of "
        "the housing height), mm",
        "MM");
    // Outputs of the realized structure, after its shape.
    c.spice_option = realization
                         .add_option("--spice", c.spice,
                                     "Write FILE.cir, an ngspice netlist of the realized "
                                     "structure that writes FILE.s2p beside it when run "
                                     "(ngspice -b FILE.cir)")
                         ->type_name("FILE.cir");
    // Only options whose sole need is --realize; --bar-thickness and --theta0 need more, and
    // --spice and --openems get needs with their own reasons.
    c.shaping = {c.rods_option,  c.housing_height_option, c.line_impedance_option,
                 c.metal_option, c.conductivity_option,   c.tap_wire_option};

    CLI::App& fullwave = add_option_group(
        app, "Full wave", "needs --realize; --em-mesh and --em-correct need --openems");
    c.openems_option = fullwave
                           .add_option("--openems", c.openems,
                                       "Write DIR/model.py, a full-wave openEMS model of the "
                                       "realization that writes DIR/model.s2p when run")
                           ->type_name("DIR");
    c.em_mesh_option = add_word_option(fullwave, "--em-mesh", c.em_mesh, mesh_words,
                                       "Mesh of the openEMS model (default normal)");
    // The range 1 to 10 is not checked while parsing; read_realization_options refuses a count
    // outside 1 to max_em_corrections.
    c.em_correct_option = add_whole_option(
        fullwave, "--em-correct", c.em_correct,
        "Correct the realization up to N times (1 to 10) on openEMS runs of its model, each "
        "correction run in turn");
    c.em_correct_option->type_name("N");
}

// A need is recorded for every option whether given or not; unmet_need reports only the first one
// given and unmet, so the order of the pushes decides which refusal is shown when several apply.
std::vector<option_need> realization_needs(const realization_command& c, bool fitting) {
    const bool realized = c.realize->count() > 0;
    const bool openems = c.openems_option->count() > 0;
    std::vector<option_need> needs;
    for (const CLI::Option* o : c.shaping)
        needs.push_back({o, "--realize", realized,
                         "it sets the combline or interdigital structure --realize designs"});
    // Met only when --rods was given as bar, so --bar-thickness alone is refused even though
    // nothing else asks for round rods.
    needs.push_back({c.bar_thickness_option, "--rods bar",
                     c.rods_option->count() > 0 && meaning(rod_words, c.rods) == shape::bar,
                     "round rods have a diameter, not a thickness"});
    // Without --realize, --fit's model of combline lines.
    if (realized)
        needs.push_back({c.theta0_option, "--realize combline",
                         meaning(kind_words, c.kind) == realization_kind::combline,
                         "interdigital resonators are a quarter wavelength"});
    else
        needs.push_back({c.theta0_option, "--realize combline or --fit", fitting,
                         "it is the electrical length of the combline resonators realized, or "
                         "of those the fit's model follows"});
    // Both outputs describe the realized structure, so neither means anything without --realize.
    needs.push_back({c.spice_option, "--realize", realized,
                     "the netlist is of the structure --realize designs"});
    needs.push_back({c.openems_option, "--realize", realized,
                     "the full-wave model is of the structure --realize designs"});
    // --em-mesh and --em-correct need --openems only; --openems itself needs --realize and is
    // checked first, so either of them without a realization is refused through --openems.
    needs.push_back(
        {c.em_mesh_option, "--openems", openems, "it is the mesh of the openEMS model"});
    needs.push_back(
        {c.em_correct_option, "--openems", openems, "the corrections run the openEMS model"});
    return needs;
}

// Acts only without --realize: with it, read_realization_options takes --theta0 into the request
// instead and `theta0` stays 0, meaning not given.
bool read_fit_theta0(const realization_command& c, double& theta0, std::string& error) {
    theta0 = 0.0;
    if (c.realize->count() > 0 || c.theta0_option->count() == 0) return true;
    // The realization's own range: the lines of a combline filter.
    realize::realize_options o;
    // A combline options object with only theta0 set is checked, so the fit accepts exactly the
    // range check_options allows a combline realization.
    o.kind = realization_kind::combline;
    o.theta0 = c.theta0;
    realize::failure why;
    if (!realize::check_options(o, why)) {
        error = option_text(why);
        return false;
    }
    // Written only after the check passes, so a refused value never reaches the caller.
    theta0 = c.theta0;
    return true;
}

// Each optional in r.options is set only when its option was given, and r's flags record which
// were, so realization_options_text can mark the rest as defaults.
bool read_realization_options(const realization_command& c,
                              std::optional<realization_request>& request, std::string& error) {
    // Cleared first, so a false return or a run without --realize leaves no earlier request
    // behind.
    request.reset();
    if (c.realize->count() == 0) return true;
    realization_request r;
    realize::realize_options& o = r.options;
    // c.kind is read without a count check because this point is reached only with --realize
    // given.
    o.kind = meaning(kind_words, c.kind);
    r.rods = c.rods_option->count() > 0;
    if (r.rods) o.rods = meaning(rod_words, c.rods);
    if (c.bar_thickness_option->count() > 0) o.bar_thickness = c.bar_thickness;
    if (c.housing_height_option->count() > 0) o.housing_height = c.housing_height;
    r.theta0 = c.theta0_option->count() > 0;
    if (r.theta0) o.theta0 = c.theta0;
    r.line_impedance = c.line_impedance_option->count() > 0;
    if (r.line_impedance) o.line_impedance = c.line_impedance;
    r.metal = c.metal_option->count() > 0;
    if (r.metal) o.material = meaning(metal_words, c.metal);
    // --metal and --conductivity set the same property two ways, so both together are refused
    // before the range checks run.
    if (c.conductivity_option->count() > 0) {
        if (r.metal) {
            error = "give --metal or --conductivity, not both";
            return false;
        }
        o.conductivity = c.conductivity;
    }
    if (c.tap_wire_option->count() > 0) o.tap_wire_diameter = c.tap_wire_diameter;
    if (c.em_mesh_option->count() > 0) r.mesh = meaning(mesh_words, c.em_mesh);
    if (c.openems_option->count() > 0) {
        // An empty value, as from --openems "", is refused here; a given but empty --spice is
        // refused the same way below.
        if (c.openems.empty()) {
            error = "--openems needs a folder";
            return false;
        }
        r.openems = c.openems;
    }
    if (c.spice_option->count() > 0) {
        if (c.spice.empty()) {
            error = "--spice needs a file name";
            return false;
        }
        r.spice = c.spice;
    }
    if (c.em_correct_option->count() > 0) {
        // Checked here so the message names the allowed span and the value given, the upper end
        // coming from max_em_corrections.
        if (c.em_correct < 1 || c.em_correct > max_em_corrections) {
            error = "--em-correct must be from 1 to " + std::to_string(max_em_corrections) +
                    " corrections, not " + std::to_string(c.em_correct);
            return false;
        }
        r.em_corrections = c.em_correct;
    }
    // The command-line checks above come first; check_options then tests every setting's range
    // together, and option_text turns its failure into a line naming options.
    realize::failure why;
    if (!realize::check_options(o, why)) {
        error = option_text(why);
        return false;
    }
    // Set only after every check, so any failure leaves the request empty from the reset above.
    request = r;
    return true;
}

// `used` holds what the realization took after its defaults were filled in; `a` holds what the
// command line set, deciding each "(default)" mark.
std::string realization_options_text(const realized_filter& f) {
    const realization_request& a = f.asked;
    const realize::resolved_options& used = f.r.options;
    // With --rods not given and round used, the text starts "--rods round (default)".
    const auto mark = [](bool given) { return std::string(given ? "" : " (default)"); };
    std::string s = "--rods ";
    s += used.rods == shape::round ? "round" : "bar";
    s += mark(a.rods);
    // The bar thickness is shown only for bars; round rods have none.
    if (used.rods == shape::bar)
        s += ", --bar-thickness " + number(used.bar_thickness, 6) + " mm" +
             (a.options.bar_thickness ? "" : " (default: a fifth of the housing height)");
    s += ", --housing-height " + number(used.housing_height, 6) + " mm" +
         (a.options.housing_height ? "" : " (default: a twelfth of a wavelength at Fo)");
    if (used.kind == realization_kind::combline)
        s += ", --theta0 " + number(used.theta0, 6) + " degrees" + mark(a.theta0);
    s += ", --line-impedance " + number(used.line_impedance, 6) + " ohm" + mark(a.line_impedance);
    // With --conductivity the number stands alone; otherwise the metal is named, with its
    // conductivity in 4 significant digits inside the brackets.
    if (a.options.conductivity)
        s += ", --conductivity " + number(used.conductivity, 6) + " S/m";
    else
        s += std::string(", --metal ") + realize::metal_name(a.options.material) + " (" +
             (a.metal ? "" : "default; ") + number(used.conductivity, 4) + " S/m)";
    s += ", --tap-wire-diameter " + number(used.tap_wire_diameter, 6) + " mm";
    // A tap wire not given is explained by comparing it with the SMA pin: equal means the pin was
    // taken, thinner means the fifth-of-height cap cut it down, thicker means the 40th-of-height
    // floor raised it.
    if (!a.options.tap_wire_diameter)
        s += used.tap_wire_diameter == realize::sma_pin_diameter
                 ? " (default: an SMA connector's centre pin)"
             : used.tap_wire_diameter < realize::sma_pin_diameter
                 ? " (default: a fifth of the housing height)"
                 : " (default: a 40th of the housing height)";
    // One line of options separated by ", ", with no line end.
    return s;
}

}  // namespace brantover::design_tool
