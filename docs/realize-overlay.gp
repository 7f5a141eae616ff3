# The README's picture of the shipped example's combline realization against
# the analysis, from the project's folder after `make run` (storing to
# example/filter.txt) and
#   build/brantover-plot --csv example/filter.txt > analysis.csv
#   build/brantover-design example/filter.txt --touchstone circuit.s2p \
#     --start 10 --stop 5000 --step 2.5
#   build/brantover-design example/filter.txt --realize combline \
#     --touchstone combline.s2p --start 900 --stop 1100 --step 0.25
#   build/brantover-design example/filter.txt --realize combline \
#     --touchstone combline-wide.s2p --start 10 --stop 5000 --step 2.5
#   gnuplot docs/realize-overlay.gp
set terminal svg size 800,760 dynamic font 'sans,12'
set output 'docs/realize-overlay.svg'
set datafile commentschars '!#'
set grid
set multiplot layout 2,1 title 'The shipped example (Chebyshev 0.05 dB, 5 resonators, 1000 / 50 MHz) as a combline filter'
# The passband: the analysis's rows (unloaded Q 1000) and the realized
# structure (its own copper loss, unloaded Q about 3400).
set title 'Passband'
set xlabel 'MHz'
set ylabel 'dB'
set xrange [900:1100]
set yrange [-60:3]
set key below maxrows 2
plot '< tr , " " < analysis.csv' using 1:3 every ::1 with points pt 7 ps 0.6 lc rgb '#1f77b4' title 'analysis (brantover), loss', \
     '' using 1:(-20*log10(($6+1)/($6-1))) every ::1 with points pt 6 ps 0.6 lc rgb '#d62728' title 'analysis, return loss from VSWR', \
     'combline.s2p' using 1:4 with lines lw 1.5 lc rgb '#ff9900' title 'realized combline |S21|' noenhanced, \
     '' using 1:2 with lines lw 1.5 lc rgb '#000000' title 'realized combline |S11|' noenhanced
# Up to 5 GHz: the coupled lines pass again just above four times Fo
# (theta0 45 degrees), which the synthesized circuit of lumped resonators
# does not.
set title 'Up to 5 GHz'
set xrange [0:5000]
set yrange [-120:3]
set key below maxrows 2
plot 'circuit.s2p' using 1:4 with lines lw 1.5 lc rgb '#1f77b4' title 'synthesized coupled-resonator circuit |S21| (unloaded Q 1000)' noenhanced, \
     'combline-wide.s2p' using 1:4 with lines lw 1.5 lc rgb '#ff9900' title 'realized combline |S21|' noenhanced
unset multiplot
