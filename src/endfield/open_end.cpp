// One end region per rod, from the middle of one neighbour to the other's
// (or the side wall): each rod in turn at 1 V, its column at the share of
// the gap it has crossed, the rest at 0 V.
#include "endfield/open_end.hpp"

#include <algorithm>
#include <cmath>

#include "endfield/graded_lines.hpp"
#include "endfield/grid_laplace.hpp"
#include "endfield/staircase.hpp"

namespace brantover::endfield {

namespace {

constexpr double solve_tolerance = 1e-8;
constexpr double grading = 1.3;
// The largest grid of an end region, so that its conjugate gradients stay
// short (measured: docs/measured-figures.md).
constexpr std::size_t most_nodes = 400000;

struct window {
    int first = 0, last = 0;  // the rods it holds
    double from = 0.0, to = 0.0;
};

window window_of(const open_ends& e, int rod) {
    const int n = int(e.row.x.size());
    window w;
    w.first = std::max(0, rod - 1);
    w.last = std::min(n - 1, rod + 1);
    // The neighbours screen the rod's field off: the window is cut through
    // their middles, as metal (the second neighbours count for little:
    // docs/measured-figures.md).
    w.from = rod >= 1 ? e.row.x[std::size_t(rod - 1)] : 0.0;
    w.to = rod + 1 <= n - 1 ? e.row.x[std::size_t(rod + 1)] : e.row.width;
    return w;
}

double half_size(const open_ends& e, int rod) { return 0.5 * e.row.size[std::size_t(rod)]; }

// Half a housing height beyond the end the field is the lines' own (a whole
// height changes the result little; measured: docs/measured-figures.md).
double beyond_end(const open_ends& e) { return std::min(0.5 * e.row.height, 0.5 * e.rod_length); }

// The window's faces: the side walls or the neighbours' middles and the
// cover y = 0 are metal, y = b / 2 mirrors the upper half, the end wall is
// metal and far from the end the lines go on unchanged.
constexpr box_faces window_faces{true, true, true, false, true, false};

// Whether (x, y) lies in rod m's cross-section.
bool inside(const open_ends& e, int m, double x, double y) {
    return crosssection::in_rod(e.row.shape, e.row.size[std::size_t(m)], e.row.bar_thickness,
                                x - e.row.x[std::size_t(m)], y - 0.5 * e.row.height,
                                crosssection::on_face * e.row.height);
}

// The cells of an end grid: across the rods (twice that across the
// neighbours) and along the gap.
struct end_cells {
    double across = 0.0, along = 0.0;
};

// The grid of rod i's end region. Lines lie on every rod's sides and centre
// and on its lowest point, so that a rod drawn a little thicker or thinner
// moves its staircase smoothly.
grid end_grid(const open_ends& e, int rod, const end_cells& cells) {
    const window w = window_of(e, rod);
    const double b = e.row.height, gap = e.housing_length - e.rod_length;
    const bool bars = e.row.shape == crosssection::rod_shape::bar;
    const double largest = b / 6.0;
    double thickest = 0.0;
    std::vector<double> fixed_x{w.from, w.to}, fixed_y;
    std::vector<feature> along_x;
    for (int m = w.first; m <= w.last; ++m) {
        const double x = e.row.x[std::size_t(m)], r = half_size(e, m);
        thickest = std::max(thickest, 2.0 * r);
        fixed_x.insert(fixed_x.end(), {x - r, x, x + r});
        along_x.push_back({x - r, x + r, m == rod ? cells.across : 2.0 * cells.across});
        if (!bars) fixed_y.push_back(0.5 * b - r);
    }
    if (bars) fixed_y.push_back(0.5 * b - 0.5 * e.row.bar_thickness);
    const std::vector<feature> along_y{{0.5 * b - 0.5 * thickest, 0.5 * b, cells.across}};
    // Along z, from the wall the end faces: the gap finely, and the rod's end.
    const std::vector<feature> along_z{{0.0, gap + half_size(e, rod), cells.along}};
    grid g;
    g.x = graded_lines(w.from, w.to, fixed_x, along_x, largest, grading);
    g.y = graded_lines(0.0, 0.5 * b, fixed_y, along_y, largest, grading);
    g.z = graded_lines(0.0, gap + beyond_end(e), {gap}, along_z, largest, grading);
    return g;
}

// `cells` across the thinnest rod of rod i's window, as built. Rods far apart
// or far thinner than the housing would ask for grids of millions of nodes:
// the cells are made fewer until the grid keeps within a bound (each
// halving of the cells moves the end's own capacitance a little, and the
// loading it is counted in, of which the end is a small part, far less;
// measured: docs/measured-figures.md).
end_cells cells_of(const open_ends& e, int rod, int cells) {
    const window w = window_of(e, rod);
    const double gap = e.housing_length - e.rod_length;
    double thinnest = HUGE_VAL;
    for (int m = w.first; m <= w.last; ++m) thinnest = std::min(thinnest, 2.0 * half_size(e, m));
    for (int across = cells;; across = std::max(4, across * 3 / 4)) {
        const double h = thinnest / across;
        const end_cells c{h, std::min(h, gap / (0.5 * across))};
        if (end_grid(e, rod, c).nodes() <= most_nodes || across == 4) return c;
    }
}

// The lines alone on the grid's x and y lines, rod i at 1 V and the rest at
// 0 V: per unit length, the charge / eps0 on each node.
struct line_section {
    grid section;
    std::vector<int> owner;
    std::vector<double> charge;
};

line_section lines_of(const open_ends& e, int rod, const grid& g) {
    const window w = window_of(e, rod);
    line_section l;
    l.section = grid{g.x, g.y, {0.0}};
    const std::size_t across = l.section.nodes();
    l.owner.assign(across, -1);
    std::vector<bool> held(across, false);
    std::vector<double> potential(across, 0.0);
    for (std::size_t j = 0; j < g.y.size(); ++j)
        for (std::size_t i = 0; i < g.x.size(); ++i)
            for (int m = w.first; m <= w.last; ++m)
                if (inside(e, m, g.x[i], g.y[j])) {
                    const std::size_t node = l.section.node(i, j, 0);
                    l.owner[node] = m;
                    held[node] = true;
                    potential[node] = m == rod ? 1.0 : 0.0;
                    break;
                }
    const laplace_system line(l.section, window_faces, held);
    l.charge = line.charges(potential, solve_tolerance);
    return l;
}

// Rod i drawn on its end grid with the diameter whose staircase holds the
// rod's own per-length capacitance `own` (/ eps0); the ends' field then
// converges with the grid at 10 cells already (the rod as built drifts up as
// its staircase fills out; measured: docs/measured-figures.md).
open_ends drawn_for(const open_ends& e, int rod, const end_cells& cells, double own) {
    open_ends drawn = e;
    const auto at = std::size_t(rod);
    const auto staircase = [&](const std::vector<double>& size) {
        drawn.row.size[at] = size.front();
        const line_section l = lines_of(drawn, rod, end_grid(drawn, rod, cells));
        double c = 0.0;
        for (std::size_t node = 0; node < l.owner.size(); ++node)
            if (l.owner[node] == rod) c += l.charge[node];
        return std::vector<double>{2.0 * c};  // the window is the housing's lower half
    };
    // Six trials: where the window is wide and its cells few, the staircase
    // moves in steps as nodes enter the rod, which more trials do not split
    // (measured: docs/measured-figures.md).
    const double found = matched_diameters(staircase, {own}, {e.row.size[at]}, 3e-4, 6).front();
    // The staircase is thinner than the rod by a part of a cell: a diameter
    // beyond that would reach for what the grid cannot give (a neighbour a
    // cell away).
    drawn.row.size[at] = std::clamp(found, e.row.size[at], e.row.size[at] + 2.0 * cells.across);
    return drawn;
}

// Column i of the matrix for rod i at 1 V.
Eigen::VectorXd end_column(const open_ends& e, int rod, const end_cells& cells) {
    const int n = int(e.row.x.size());
    const window w = window_of(e, rod);
    const double b = e.row.height, gap = e.housing_length - e.rod_length;
    const int facing = e.short_end[std::size_t(rod)];  // rods open at the same wall share it
    const auto faces_here = [&](int m) { return e.short_end[std::size_t(m)] == facing; };
    const grid g = end_grid(e, rod, cells);
    // Which conductor each node belongs to, and the share of its charge that
    // counts for that conductor (a column's node at the fraction of the gap
    // it has crossed).
    const std::size_t nodes = g.nodes();
    std::vector<int> owner(nodes, -1);
    std::vector<double> share(nodes, 0.0), potential(nodes, 0.0);
    std::vector<bool> held(nodes, false);
    const double eps = 1e-9 * b;
    for (std::size_t k = 0; k < g.z.size(); ++k)
        for (std::size_t j = 0; j < g.y.size(); ++j)
            for (std::size_t i = 0; i < g.x.size(); ++i)
                for (int m = w.first; m <= w.last; ++m) {
                    if (!inside(e, m, g.x[i], g.y[j])) continue;
                    const double z = g.z[k];
                    double part = 0.0;
                    if (!faces_here(m) || z >= gap - eps)
                        part = 1.0;
                    else if (e.column[std::size_t(m)] && z > eps)
                        part = z / gap;
                    else
                        continue;
                    const std::size_t node = g.node(i, j, k);
                    held[node] = true;
                    owner[node] = m;
                    share[node] = part;
                    potential[node] = m == rod ? part : 0.0;
                    break;
                }
    const laplace_system end(g, window_faces, held);
    const std::vector<double> q = end.charges(potential, solve_tolerance);
    // Less the lines alone, on the same x and y lines, for the length the
    // region holds beyond the end.
    const line_section lines = lines_of(e, rod, g);

    Eigen::VectorXd column = Eigen::VectorXd::Zero(n);
    for (std::size_t node = 0; node < nodes; ++node)
        if (owner[node] >= 0) column(owner[node]) += share[node] * q[node];
    for (std::size_t node = 0; node < lines.owner.size(); ++node)
        if (lines.owner[node] >= 0) column(lines.owner[node]) -= beyond_end(e) * lines.charge[node];
    // The window holds the lower half of the housing; the upper half mirrors
    // it. Rods whose open ends face the other wall share no end with this
    // one.
    column *= 2.0;
    for (int m = 0; m < n; ++m)
        if (m != rod && (m < w.first || m > w.last || !faces_here(m))) column(m) = 0.0;
    return column;
}

// Whether the row mirrors onto itself (rod m onto rod n - 1 - m), the ends
// either the same or swapped for every rod.
bool mirrored(const open_ends& e) {
    const std::size_t n = e.row.x.size();
    const double eps = 1e-9 * e.row.width;
    bool same = true, swapped = true;
    for (std::size_t m = 0; m < n; ++m) {
        const std::size_t o = n - 1 - m;
        if (std::fabs(e.row.x[m] + e.row.x[o] - e.row.width) > eps ||
            std::fabs(e.row.size[m] - e.row.size[o]) > eps || e.column[m] != e.column[o])
            return false;
        same = same && e.short_end[m] == e.short_end[o];
        swapped = swapped && e.short_end[m] != e.short_end[o];
    }
    return same || swapped;
}

}  // namespace

Eigen::MatrixXd open_end_capacitance(const open_ends& e, int cells) {
    const int n = int(e.row.x.size());
    const bool mirror = mirrored(e);
    // A round rod's own per-length capacitance, which its staircase is made
    // to hold: the row's cross-section (the window's cut through the
    // neighbours moves it little: docs/measured-figures.md).
    const bool round = e.row.shape == crosssection::rod_shape::round;
    Eigen::VectorXd own;
    if (round) {
        crosssection::solve_request request;
        request.tolerance = 1e-7;
        own = crosssection::solve_cross_section(e.row, request).capacitance.diagonal();
    }
    Eigen::MatrixXd c = Eigen::MatrixXd::Zero(n, n);
    for (int i = 0; i < n; ++i) {
        if (mirror && i > n - 1 - i) {
            for (int m = 0; m < n; ++m) c(m, i) = c(n - 1 - m, n - 1 - i);
            continue;
        }
        const end_cells grid = cells_of(e, i, cells);
        c.col(i) = end_column(round ? drawn_for(e, i, grid, own(i)) : e, i, grid);
    }
    // Each mutual entry comes from two solutions; the matrix is symmetric.
    return 0.5 * (c + c.transpose());
}

}  // namespace brantover::endfield
