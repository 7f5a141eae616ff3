# The README's overlay of the worked example's measurement and the model that
# brantover-design --fit found in it, from the project's folder after
#   build/brantover-design --response chebyshev --n 5 --f0 1000 --bw 50 --ripple 0.05 \
#     --qu 1000 --fit example/measured.s2p --touchstone model.s2p
#   gnuplot docs/fit-overlay.gp
set terminal svg size 800,500 dynamic font 'sans,12'
set output 'docs/fit-overlay.svg'
set datafile commentschars '!#'
set title 'example/measured.s2p and the model brantover-design --fit found in it'
set xlabel 'MHz'
set ylabel 'dB'
set grid
set yrange [-60:3]
set key at graph 0.5, graph 0.25 center box opaque
db(re, im) = 10 * log10(re**2 + im**2)
plot 'example/measured.s2p' using ($1*1000):(db($4,$5)) with points pt 7 ps 0.4 lc rgb '#1f77b4' title 'measured |S21|', \
     '' using ($1*1000):(db($2,$3)) with points pt 7 ps 0.4 lc rgb '#d62728' title 'measured |S11|', \
     'model.s2p' using ($1/1e6):4 with lines lw 1 lc rgb '#ff9900' title 'fitted model |S21|', \
     '' using ($1/1e6):2 with lines lw 1 lc rgb '#000000' title 'fitted model |S11|'
