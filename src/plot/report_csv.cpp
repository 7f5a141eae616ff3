// CSV of a report's table.
#include "plot/report_csv.hpp"

#include "plot/report_caps.hpp"
#include "tools/inert_text.hpp"

namespace brantover::plot {

namespace {

const char* const vswr_flag = "VSWR Capped";
const char* const return_loss_flag = "Return Loss Capped";

// Overflowing fields (asterisks in the report) leave the cell empty; a number keeps the report's
// own printed text, so its decimals are not reformatted.
void append_cell(std::string& csv, const report_value& v) {
    switch (v.shown) {
        case shown_as::number: csv += v.text; break;
        case shown_as::overflow: break;
        case shown_as::infinite: csv += v.value < 0 ? "-Inf" : "Inf"; break;
        case shown_as::not_a_number: csv += "NaN"; break;
    }
}

// '1' when the match column's value sits at one of the report's printed limits (see cap_of); it is
// only called for one-filter tables.
char flag(const report_header& h, const std::vector<report_value>& row) {
    return cap_of(h, col::match, row[col::match]) == cap::none ? '0' : '1';
}

// A numeric unloaded Q printed with a trailing point loses it, so "2000." reads "2000"; the whole
// sentence is made one line.
std::string filter_words(const report_header& h) {
    std::string qu = h.qu.text;
    if (h.qu.shown == shown_as::number && qu.ends_with('.')) qu.pop_back();
    return tools::one_line_text(h.response + " " + h.design + " filter, Fo " + h.f0.text +
                                " MHz, BW " + h.bw.text + " MHz, Flow " + h.flow.text +
                                " MHz, Fhigh " + h.fhigh.text + " MHz, " + h.poles.text +
                                (h.poles.text == "1" ? " pole" : " poles") + ", ripple " +
                                h.ripple.text + " dB, unloaded Q " + qu);
}

}  // namespace

// One comment line per report, then a note for each kind of flag column that some one-filter
// report has; tables of both designs add neither note.
std::string csv_filter_lines(const std::string& file_name,
                             const std::vector<std::pair<long, report_header>>& reports) {
    std::string s;
    bool vswr = false, return_loss = false;
    for (const auto& [number, h] : reports) {
        s += "# Report " + std::to_string(number) + " of " + tools::one_line_text(file_name) +
             " (line " + std::to_string(h.first_line) + "): " + filter_words(h) + "\n";
        if (h.table != report_design::both)
            (h.match == match_column::vswr ? vswr : return_loss) = true;
    }
    if (vswr)
        s += std::string("# ") + vswr_flag + ": 1 where the VSWR is the report's limit, " +
             most_vswr_text() + " for 999 or more\n";
    if (return_loss)
        s += std::string("# ") + return_loss_flag +
             ": 1 where the return loss is a limit of the report, " + return_loss_ceiling_text() +
             " dB for that or closer to 0, " + return_loss_floor_text() +
             " dB for that or less (bandpass)\n";
    return s;
}

// Tables of both designs have no match or F/Fo column and no flag; a one-filter table names its
// match column by what the header says it holds.
std::string csv_header(const report_header& h) {
    if (h.table == report_design::both)
        return "Frequency (MHz),Wavelength (Inches),"
               "Bandpass Loss (dB),Bandpass Time Delay (nsec),Bandpass Phase (deg),"
               "Bandstop Loss (dB),Bandstop Time Delay (nsec),Bandstop Phase (deg)";
    const bool vswr = h.match == match_column::vswr;
    return std::string(
               "Frequency (MHz),Wavelength (Inches),Loss (dB),Time Delay (nsec),"
               "Phase (deg),") +
           (vswr ? "VSWR" : "Return Loss (dB)") + ",F/Fo," + (vswr ? vswr_flag : return_loss_flag);
}

// True only when one one-filter report prints VSWR and another prints return loss; only then does
// a comparison need both columns.
bool vswr_and_return_loss(const std::vector<report_header>& headers) {
    bool vswr = false, return_loss = false;
    for (const report_header& h : headers)
        if (h.table != report_design::both)
            (h.match == match_column::vswr ? vswr : return_loss) = true;
    return vswr && return_loss;
}

// Cells go out in the row's order, then the flag column for a one-filter table.
void append_csv_row(std::string& csv, const report_header& header,
                    const std::vector<report_value>& row) {
    for (std::size_t k = 0; k < row.size(); ++k) {
        if (k > 0) csv += ',';
        append_cell(csv, row[k]);
    }
    if (header.table != report_design::both) {
        csv += ',';
        csv += flag(header, row);
    }
    csv += '\n';
}

// With mixed match columns, VSWR and return loss get a column each, and so do their two flags.
std::string comparison_csv_header(const std::vector<report_header>& headers) {
    if (!vswr_and_return_loss(headers)) return "Report," + csv_header(headers.front());
    return std::string(
               "Report,Frequency (MHz),Wavelength (Inches),Loss (dB),Time Delay (nsec),"
               "Phase (deg),VSWR,Return Loss (dB),F/Fo,") +
           vswr_flag + "," + return_loss_flag;
}

// With both columns, a return-loss value gets an empty VSWR cell before it and a VSWR value an
// empty return-loss cell after it, e.g. ",phase,,-20.5,f/fo,,1" for a return-loss report; the
// flags are placed the same way.
void append_comparison_csv_row(std::string& csv, bool both_columns, long number,
                               const report_header& header, const std::vector<report_value>& row) {
    csv += std::to_string(number);
    const bool rl = header.match == match_column::return_loss;
    for (std::size_t k = 0; k < row.size(); ++k) {
        csv += ',';
        if (both_columns && k == col::match && rl) csv += ',';
        append_cell(csv, row[k]);
        if (both_columns && k == col::match && !rl) csv += ',';
    }
    if (header.table != report_design::both) {
        csv += ',';
        if (both_columns && rl) csv += ',';
        csv += flag(header, row);
        if (both_columns && !rl) csv += ',';
    }
    csv += '\n';
}

}  // namespace brantover::plot
