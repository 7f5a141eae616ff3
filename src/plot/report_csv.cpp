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

void append_csv_row(std::string& csv, const std::vector<report_value>& row) {
    for (std::size_t k = 0; k < row.size(); ++k) {
        if (k > 0) csv += ',';
        const report_value& v = row[k];
        switch (v.shown) {
            case shown_as::number: csv += v.text; break;
            case shown_as::overflow: break;
            case shown_as::infinite: csv += v.value < 0 ? "-Inf" : "Inf"; break;
            case shown_as::not_a_number: csv += "NaN"; break;
        }
    }
    csv += '\n';
}

std::string report_csv(const stored_report& report) {
    std::string csv = csv_header(report.header) + "\n";
    for (const auto& row : report.rows) append_csv_row(csv, row);
    return csv;
}

}  // namespace brantover::plot
