// CSV of a report's table.
#include "plot/report_csv.hpp"

namespace brantover::plot {

std::string csv_header(const report_header& h) {
    if (h.table == report_design::both)
        return "Frequency (MHz),Wavelength (Inches),"
               "Bandpass Loss (dB),Bandpass Time Delay (nsec),Bandpass Phase (deg),"
               "Bandstop Loss (dB),Bandstop Time Delay (nsec),Bandstop Phase (deg)";
    return std::string(
               "Frequency (MHz),Wavelength (Inches),Loss (dB),Time Delay (nsec),"
               "Phase (deg),") +
           (h.match == match_column::vswr ? "VSWR" : "Return Loss (dB)") + ",F/Fo";
}

namespace {

void append_cell(std::string& csv, const report_value& v) {
    switch (v.shown) {
        case shown_as::number: csv += v.text; break;
        case shown_as::overflow: break;
        case shown_as::infinite: csv += v.value < 0 ? "-Inf" : "Inf"; break;
        case shown_as::not_a_number: csv += "NaN"; break;
    }
}

}  // namespace

bool vswr_and_return_loss(const std::vector<report_header>& headers) {
    bool vswr = false, return_loss = false;
    for (const report_header& h : headers)
        if (h.table != report_design::both)
            (h.match == match_column::vswr ? vswr : return_loss) = true;
    return vswr && return_loss;
}

void append_csv_row(std::string& csv, const std::vector<report_value>& row) {
    for (std::size_t k = 0; k < row.size(); ++k) {
        if (k > 0) csv += ',';
        append_cell(csv, row[k]);
    }
    csv += '\n';
}

std::string comparison_csv_header(const std::vector<report_header>& headers) {
    if (!vswr_and_return_loss(headers)) return "Report," + csv_header(headers.front());
    return "Report,Frequency (MHz),Wavelength (Inches),Loss (dB),Time Delay (nsec),Phase (deg),"
           "VSWR,Return Loss (dB),F/Fo";
}

void append_comparison_csv_row(std::string& csv, bool both_columns, long number,
                               const report_header& header, const std::vector<report_value>& row) {
    csv += std::to_string(number);
    for (std::size_t k = 0; k < row.size(); ++k) {
        csv += ',';
        if (both_columns && k == col::match && header.match == match_column::return_loss)
            csv += ',';
        append_cell(csv, row[k]);
        if (both_columns && k == col::match && header.match == match_column::vswr) csv += ',';
    }
    csv += '\n';
}

}  // namespace brantover::plot
