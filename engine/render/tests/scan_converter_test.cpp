// The scan converter against an obviously correct slow version: each pixel's coverage counted on a
// 32 x 32 grid of sample points by the winding number of each point. Every case runs twice: as it
// is (edges across many rows and columns) and with its edges cut into many short ones (most of a
// row or column each). The converter computes exact areas, so the two agree to within the grid's
// resolution at edges; everywhere else exactly. Where two edges of one outline cross inside a pixel,
// areas add up where samples count the union once, so a star's five inner corners may differ more.
// Also checks the shape of what it hands over: spans in order and inside the box.

#include "render/raster/scan_converter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace orvo::render {
namespace {

struct Point {
    double x, y;
};
using Contour = std::vector<Point>;

struct Case {
    std::string name;
    std::vector<Contour> contours;
    bool evenOdd;
    DeviceBox box;
    int crossings = 0; // pixels where edges cross, exempt from the budget
    std::vector<Contour> reference =
        {}; // the same shape in fewer points, for the slow count; empty: contours
};

// Coverage per pixel of the box, as the sink receives it, and what was wrong with the runs.
struct Received {
    DeviceBox box;
    std::vector<int> coverage;
    std::string fault;
    int lastRow = -1;
    int32_t rowEnd = 0; // where the last call's runs ended on lastRow
};

void collect(int y, const RowRuns& runs, void* user) {
    auto& r = *static_cast<Received*>(user);
    if (y < r.lastRow || y < r.box.y0 || y >= r.box.y1 || runs.count <= 0) {
        r.fault = "row " + std::to_string(y) + " out of order or outside the box";
        return;
    }
    int32_t next = y == r.lastRow ? r.rowEnd : r.box.x0;
    r.lastRow = y;
    for (int i = 0; i < runs.count; ++i) {
        const FT_Span& span = runs.spans[i];
        const uint8_t* mask = runs.mask(i);
        if (span.x < next || span.x + span.len > r.box.x1) {
            r.fault = "bad span at row " + std::to_string(y) + " x " + std::to_string(span.x);
            return;
        }
        next = span.x + span.len;
        r.rowEnd = next;
        for (int32_t k = 0; k < span.len; ++k) {
            const int value = mask != nullptr ? mask[k] * span.coverage / 255 : span.coverage;
            r.coverage[static_cast<size_t>((y - r.box.y0) * (r.box.x1 - r.box.x0) + span.x - r.box.x0 + k)] =
                value;
        }
    }
}

int winding(const std::vector<Contour>& contours, double x, double y) {
    int w = 0;
    for (const Contour& c : contours) {
        for (size_t i = 0; i < c.size(); ++i) {
            const Point& a = c[i];
            const Point& b = c[(i + 1) % c.size()];
            if ((a.y <= y) != (b.y <= y)) {
                const double cx = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
                if (cx > x) {
                    w += b.y > a.y ? 1 : -1;
                }
            }
        }
    }
    return w;
}

int reference(const Case& c, int32_t px, int32_t py) {
    constexpr int grid = 32;
    const std::vector<Contour>& shape = c.reference.empty() ? c.contours : c.reference;
    int inside = 0;
    for (int j = 0; j < grid; ++j) {
        for (int i = 0; i < grid; ++i) {
            const int w = winding(shape, px + (i + 0.5) / grid, py + (j + 0.5) / grid);
            inside += c.evenOdd ? (w & 1) : (w != 0);
        }
    }
    return (inside * 255 + grid * grid / 2) / (grid * grid);
}

Contour star(double cx, double cy, double r) {
    Contour c;
    for (int i = 0; i < 5; ++i) {
        const double a = -M_PI / 2 + i * 4 * M_PI / 5;
        c.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return c;
}

Contour circle(double cx, double cy, double r, int n = 40) {
    Contour c;
    for (int i = 0; i < n; ++i) {
        c.push_back({cx + r * std::cos(2 * M_PI * i / n), cy + r * std::sin(2 * M_PI * i / n)});
    }
    return c;
}

std::vector<Case> cases() {
    return {
        {"triangle", {{{3.3, 2.1}, {37.7, 9.4}, {12.2, 27.8}}}, false, {0, 0, 40, 30}},
        {"star_nonzero", {star(20, 16, 14)}, false, {0, 0, 40, 30}, 5},
        {"star_even_odd", {star(20, 16, 14)}, true, {0, 0, 40, 30}, 5},
        {"ring_nonzero_same_way", {circle(20, 15, 12), circle(20, 15, 6)}, false, {0, 0, 40, 30}},
        {"ring_even_odd", {circle(20, 15, 12), circle(20, 15, 6)}, true, {0, 0, 40, 30}},
        {"sub_pixel_sliver", {{{5.2, 5.1}, {5.4, 5.1}, {5.4, 5.3}}}, false, {0, 0, 12, 12}},
        {"thin_near_horizontal", {{{1, 10}, {90, 11.5}, {90, 12.1}, {1, 10.6}}}, false, {0, 0, 96, 20}},
        // Edges left of the box still wind the pixels to their right; edges right of it do nothing.
        {"crossing_every_side",
         {{{-30.5, -8.2}, {70.4, 3.3}, {55.1, 45.6}, {-12.7, 38.9}}},
         false,
         {10, 5, 50, 35}},
        {"far_outside",
         {{{-5000, -4000}, {6000, -3500}, {5500, 7000}, {-4500, 6500}}},
         false,
         {100, 200, 160, 240}},
        {"box_corner_origin", {circle(110, 210, 25)}, false, {100, 200, 140, 230}},
        // Nearly level edges across two thousand pixels: a row of more chunks than one word marks.
        {"wider_than_one_word_of_chunks",
         {{{0.5, 1.5}, {2100.5, 3.25}, {2090.25, 6.75}, {3.5, 5.5}}},
         false,
         {0, 0, 2112, 8}},
        {"edges_on_pixel_boundaries",
         {{{2, 2}, {18, 2}, {18, 9}, {2, 9}}, {{6, 4}, {6, 7}, {14, 7}, {14, 4}}},
         false,
         {0, 0, 20, 12}},
    };
}

FT_Outline outlineOf(const Case& c, std::vector<FT_Vector>& points, std::vector<short>& ends,
                     std::vector<char>& tags) {
    for (const Contour& contour : c.contours) {
        for (const Point& p : contour) {
            points.push_back(FT_Vector{std::lround(p.x * 64), std::lround(p.y * 64)});
        }
        ends.push_back(static_cast<short>(points.size() - 1));
    }
    tags.assign(points.size(), 1);
    FT_Outline outline{};
    outline.n_contours = static_cast<short>(ends.size());
    outline.n_points = static_cast<short>(points.size());
    outline.points = points.data();
    outline.contours = ends.data();
    outline.tags = tags.data();
    outline.flags = c.evenOdd ? FT_OUTLINE_EVEN_ODD_FILL : 0;
    return outline;
}

// The same shape with each edge cut into `pieces` collinear ones.
Case densified(Case c, int pieces) {
    c.name += "_in_many_points";
    c.reference = c.contours;
    for (Contour& contour : c.contours) {
        Contour dense;
        for (size_t i = 0; i < contour.size(); ++i) {
            const Point& a = contour[i];
            const Point& b = contour[(i + 1) % contour.size()];
            for (int k = 0; k < pieces; ++k) {
                const double t = static_cast<double>(k) / pieces;
                dense.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
            }
        }
        contour = dense;
    }
    return c;
}

TEST(ScanConverter, AgreesWithSampledWindingOnEveryPixel) {
    ScanConverter converter; // one converter for every case: its cells must come back clean
    std::vector<Case> all = cases();
    for (const Case& c : cases()) {
        all.push_back(densified(c, 256));
    }
    for (const Case& c : all) {
        std::vector<FT_Vector> points;
        std::vector<short> ends;
        std::vector<char> tags;
        const FT_Outline outline = outlineOf(c, points, ends, tags);
        Received got;
        got.box = c.box;
        got.coverage.assign(static_cast<size_t>((c.box.x1 - c.box.x0) * (c.box.y1 - c.box.y0)), 0);
        converter.render(outline, c.box, &collect, &got);
        EXPECT_EQ(got.fault, "") << c.name;
        // 32 x 32 samples resolve an edge's area to about 1/32 of a pixel: 8/255.
        constexpr int budget = 9;
        int over = 0, wx = 0, wy = 0, worstActual = 0;
        for (int32_t y = c.box.y0; y < c.box.y1; ++y) {
            for (int32_t x = c.box.x0; x < c.box.x1; ++x) {
                const int actual =
                    got.coverage[static_cast<size_t>((y - c.box.y0) * (c.box.x1 - c.box.x0) + x - c.box.x0)];
                if (std::abs(reference(c, x, y) - actual) > budget && over++ == 0) {
                    wx = x;
                    wy = y;
                    worstActual = actual;
                }
            }
        }
        EXPECT_LE(over, c.crossings) << c.name << ": first at pixel (" << wx << ", " << wy << "), expected "
                                     << reference(c, wx, wy) << ", got " << worstActual;
    }
}

// Without anti-aliasing a pixel is in when its centre is: the winding of the centre point alone, on
// the outline as the converter gets it (26.6 points), with the same half-open rule for a centre on
// an edge. Every case, and its outline cut into many edges.
TEST(ScanConverter, AliasedFillsThePixelsWhoseCentresAreInside) {
    ScanConverter converter;
    std::vector<Case> all = cases();
    for (const Case& c : cases()) {
        all.push_back(densified(c, 16));
    }
    int inside = 0;
    all.push_back({"centres_on_vertices_and_edges",
                   {{{2.5, 1.5}, {9.5, 1.5}, {9.5, 4.5}, {5.5, 8.5}, {2.5, 4.5}}},
                   false,
                   {0, 0, 12, 10}});
    for (const Case& c : all) {
        std::vector<FT_Vector> points;
        std::vector<short> ends;
        std::vector<char> tags;
        const FT_Outline outline = outlineOf(c, points, ends, tags);
        std::vector<Contour> fixed;
        size_t start = 0;
        for (const short end : ends) {
            Contour contour;
            for (size_t i = start; i <= static_cast<size_t>(end); ++i) {
                contour.push_back({points[i].x / 64.0, points[i].y / 64.0});
            }
            fixed.push_back(contour);
            start = static_cast<size_t>(end) + 1;
        }
        Received got;
        got.box = c.box;
        got.coverage.assign(static_cast<size_t>((c.box.x1 - c.box.x0) * (c.box.y1 - c.box.y0)), 0);
        converter.renderAliased(outline, c.box, &collect, &got);
        EXPECT_EQ(got.fault, "") << c.name;
        int wrong = 0;
        for (int32_t y = c.box.y0; y < c.box.y1; ++y) {
            for (int32_t x = c.box.x0; x < c.box.x1; ++x) {
                const int w = winding(fixed, x + 0.5, y + 0.5);
                const int expected = (c.evenOdd ? (w & 1) != 0 : w != 0) ? 255 : 0;
                const int actual =
                    got.coverage[static_cast<size_t>((y - c.box.y0) * (c.box.x1 - c.box.x0) + x - c.box.x0)];
                inside += expected != 0;
                if (actual != expected && wrong++ == 0) {
                    ADD_FAILURE() << c.name << ": pixel (" << x << ", " << y << ") expected " << expected
                                  << ", got " << actual;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << c.name;
    }
    EXPECT_GT(inside, 5000);
}

// The SSE2 bodies against the scalar ones, which they follow operation for operation: bit for bit the
// same coverage over random polygons (steep, shallow and vertical edges, many crossing pixel and chunk
// boundaries), under both fill rules, in boxes at random band positions cutting the shapes anywhere.
// The bytes come from the cells' running sums, so a cell that differed by its last bit would show as a
// byte that differs wherever it crosses a rounding step; over this many pixels, some do.
TEST(ScanConverter, Sse2BodiesEqualTheScalarOnesExactly) {
    if (!scan::useSse2) {
        GTEST_SKIP() << "built without SSE2: only the scalar bodies exist";
    }
    std::mt19937 random(20270103);
    std::uniform_real_distribution<double> coordinate(-20.0, 220.0), unit(0.0, 1.0);
    ScanConverter converter;
    for (int trial = 0; trial < 400; ++trial) {
        Case c;
        c.name = "trial " + std::to_string(trial);
        c.evenOdd = trial % 2 == 1;
        const int contours = 1 + trial % 3;
        for (int k = 0; k < contours; ++k) {
            Contour contour;
            const int points = 3 + static_cast<int>(unit(random) * 12);
            for (int i = 0; i < points; ++i) {
                Point p{coordinate(random), coordinate(random)};
                if (i > 0 && unit(random) < 0.25) {
                    p.x = contour.back().x + (unit(random) - 0.5) * 0.9; // steep: under a column per row
                }
                if (i > 0 && unit(random) < 0.1) {
                    p.x = contour.back().x; // vertical
                }
                contour.push_back(p);
            }
            c.contours.push_back(contour);
        }
        const auto y0 = static_cast<int32_t>(unit(random) * 150),
                   x0 = static_cast<int32_t>(unit(random) * 60);
        c.box = {x0, y0, x0 + 1 + static_cast<int32_t>(unit(random) * 200),
                 y0 + 1 + static_cast<int32_t>(unit(random) * 64)};
        std::vector<FT_Vector> points;
        std::vector<short> ends;
        std::vector<char> tags;
        const FT_Outline outline = outlineOf(c, points, ends, tags);
        const size_t width = static_cast<size_t>(c.box.x1 - c.box.x0);
        std::vector<uint8_t> wide(width * static_cast<size_t>(c.box.y1 - c.box.y0), 0), narrow(wide);
        converter.fill(outline, c.box, wide.data(), width);
        scan::useSse2 = false;
        converter.fill(outline, c.box, narrow.data(), width);
        scan::useSse2 = true;
        const auto differs = std::mismatch(wide.begin(), wide.end(), narrow.begin());
        ASSERT_TRUE(differs.first == wide.end())
            << c.name << (c.evenOdd ? " (even-odd)" : " (non-zero)") << ", box (" << c.box.x0 << ", "
            << c.box.y0 << ")-(" << c.box.x1 << ", " << c.box.y1 << "): pixel "
            << (differs.first - wide.begin()) << " is " << int(*differs.first) << " with SSE2, "
            << int(*differs.second) << " without";
    }
}

} // namespace
} // namespace orvo::render
