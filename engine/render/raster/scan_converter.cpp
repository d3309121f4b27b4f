#include "render/raster/scan_converter.hpp"

#include "render/raster/device_outline.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace orvo::render {

#if defined(__SSE2__)
bool scan::useSse2 = true;
#else
bool scan::useSse2 = false;
#endif

namespace {

uint8_t coverageByte(float winding, bool evenOdd) {
    float a = std::fabs(winding);
    if (evenOdd) {
        a -= 2.0f * std::floor(0.5f * a);
        a = a > 1.0f ? 2.0f - a : a;
    }
    return a >= 1.0f ? uint8_t{255} : static_cast<uint8_t>(a * 255.0f + 0.5f);
}

// Gathers a row's spans of full coverage, joining neighbours.
class FullSpans {
public:
    FullSpans(std::vector<FT_Span>& spans, int32_t x0) : _spans(spans), _x0(x0) { _spans.clear(); }

    // Pixels [x, end), box-relative.
    void add(int32_t x, int32_t end) {
        if (x >= end) {
            return;
        }
        if (!_spans.empty() && _spans.back().x + _spans.back().len == _x0 + x) {
            _spans.back().len = static_cast<unsigned short>(_spans.back().len + (end - x));
            return;
        }
        _spans.push_back(FT_Span{static_cast<short>(_x0 + x), static_cast<unsigned short>(end - x), 255});
    }

    RowRuns row() const { return RowRuns{_spans.data(), nullptr, static_cast<int>(_spans.size())}; }

private:
    std::vector<FT_Span>& _spans;
    int32_t _x0;
};

constexpr int32_t chunkSize = 8; // a multiple of 8: the conversion packs 8 bytes at a time

#if defined(__SSE2__)
// The running sums of four cells, carried on from `carry` (the same sum in every lane).
inline __m128 runningSums(__m128 x, __m128 carry) {
    x = _mm_add_ps(x, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(x), 4)));
    x = _mm_add_ps(x, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(x), 8)));
    return _mm_add_ps(x, carry);
}

// The last lane of `x` in every lane.
inline __m128 lastLane(__m128 x) {
    return _mm_shuffle_ps(x, x, _MM_SHUFFLE(3, 3, 3, 3));
}
#endif

// The running sums of a chunk's cells, carried on from `winding`, into `sums`; the cells are left
// zeroed. Returns the winding at the chunk's right side. The reference for the SSE2 body: four cells
// at a time, each added to the one before it, then each pair to the pair before, then the winding,
// in the order the SSE2 body adds them (floats differ by the order of their additions).
float sumChunkScalar(float* cells, float winding, float* sums) {
    for (int32_t i = 0; i < chunkSize; i += 4) {
        float* x = cells + i;
        const float a[4] = {x[0] + 0.0f, x[1] + x[0], x[2] + x[1], x[3] + x[2]};
        const float b[4] = {a[0] + 0.0f, a[1] + 0.0f, a[2] + a[0], a[3] + a[1]};
        for (int k = 0; k < 4; ++k) {
            sums[i + k] = b[k] + winding;
            x[k] = 0;
        }
        winding = sums[i + 3];
    }
    return winding;
}

// sumChunk and the coverage bytes under the non-zero rule.
float nonZeroChunkScalar(float* cells, float winding, uint8_t* out) {
    float sums[chunkSize];
    winding = sumChunkScalar(cells, winding, sums);
    for (int32_t i = 0; i < chunkSize; ++i) {
        out[i] = coverageByte(sums[i], false);
    }
    return winding;
}

#if defined(__SSE2__)
float sumChunkSse2(float* cells, float winding, float* sums) {
    __m128 carry = _mm_set1_ps(winding);
    for (int32_t i = 0; i < chunkSize; i += 4) {
        const __m128 x = runningSums(_mm_loadu_ps(cells + i), carry);
        carry = lastLane(x);
        _mm_storeu_ps(sums + i, x);
        _mm_storeu_ps(cells + i, _mm_setzero_ps());
    }
    return _mm_cvtss_f32(carry);
}

// The sums kept in registers.
float nonZeroChunkSse2(float* cells, float winding, uint8_t* out) {
    static_assert(chunkSize == 8);
    const __m128 sign = _mm_set1_ps(-0.0f), one = _mm_set1_ps(1.0f), full = _mm_set1_ps(255.0f),
                 half = _mm_set1_ps(0.5f);
    const auto bytes = [&](__m128 x) {
        return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_min_ps(_mm_andnot_ps(sign, x), one), full), half));
    };
    const __m128 low = runningSums(_mm_loadu_ps(cells), _mm_set1_ps(winding));
    const __m128 high = runningSums(_mm_loadu_ps(cells + 4), lastLane(low));
    _mm_storeu_ps(cells, _mm_setzero_ps());
    _mm_storeu_ps(cells + 4, _mm_setzero_ps());
    const __m128i words = _mm_packs_epi32(bytes(low), bytes(high));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
    return _mm_cvtss_f32(lastLane(high));
}
#endif

float sumChunk(float* cells, float winding, float* sums) {
#if defined(__SSE2__)
    if (scan::useSse2) {
        return sumChunkSse2(cells, winding, sums);
    }
#endif
    return sumChunkScalar(cells, winding, sums);
}

float nonZeroChunk(float* cells, float winding, uint8_t* out) {
#if defined(__SSE2__)
    if (scan::useSse2) {
        return nonZeroChunkSse2(cells, winding, out);
    }
#endif
    return nonZeroChunkScalar(cells, winding, out);
}

void evenOddBytes(const float* sums, uint8_t* out) {
    for (int32_t i = 0; i < chunkSize; ++i) {
        out[i] = coverageByte(sums[i], true);
    }
}

// Coverage written into rows `stride` bytes apart, the first at the box's top-left pixel.
struct FillTarget {
    uint8_t* out;
    size_t stride;
    DeviceBox box;
};

void fillRuns(int y, const RowRuns& runs, void* user) {
    const FillTarget& t = *static_cast<const FillTarget*>(user);
    uint8_t* row = t.out + static_cast<size_t>(y - t.box.y0) * t.stride - t.box.x0;
    for (int i = 0; i < runs.count; ++i) {
        const FT_Span& span = runs.spans[i];
        if (const uint8_t* mask = runs.mask(i); mask != nullptr) {
            std::copy_n(mask, span.len, row + span.x);
        } else {
            std::fill_n(row + span.x, span.len, span.coverage);
        }
    }
}

} // namespace

void ScanConverter::render(const FT_Outline& outline, DeviceBox box, RunSink sink, void* user) {
    assert(sink != nullptr);
    if (box.empty() || outline.n_points <= 0) {
        return;
    }
    begin(box);
    const double ox = box.x0, oy = box.y0;
    // An outline drawn in many bands is walked whole in each: an edge above or below this one's
    // rows is passed over in its fixed point, before any arithmetic.
    const FT_Pos top = FT_Pos{box.y0} * 64, bottom = FT_Pos{box.y1} * 64;
    forEachEdge(outline, [&](const FT_Vector& p, const FT_Vector& q) {
        if ((p.y <= top && q.y <= top) || (p.y >= bottom && q.y >= bottom)) {
            return true;
        }
        addEdge(toPixels(p.x) - ox, toPixels(p.y) - oy, toPixels(q.x) - ox, toPixels(q.y) - oy);
        return true;
    });
    const bool evenOdd = (outline.flags & FT_OUTLINE_EVEN_ODD_FILL) != 0;
    for (int32_t row = 0; row < _height; ++row) {
        sweep(row, evenOdd, sink, user);
    }
}

namespace {

// Row r's centre line is y = r + 0.5; an edge crosses it when it lies in [top, bottom) of the edge,
// so a row through a vertex counts one of the two edges that meet there. In 26.6 fixed point, the
// rows from ceil((top - 32) / 64) up to ceil((bottom - 32) / 64), within the box: most of a
// flattened outline's edges cross none and are passed over in integers.
bool crossedRows(const FT_Vector& p, const FT_Vector& q, DeviceBox box, int32_t& first, int32_t& last) {
    const FT_Pos top = std::min(p.y, q.y), bottom = std::max(p.y, q.y);
    first = static_cast<int32_t>(std::clamp<FT_Pos>((top - 32 + 63) >> 6, box.y0, box.y1));
    last = static_cast<int32_t>(std::clamp<FT_Pos>((bottom - 32 + 63) >> 6, box.y0, box.y1));
    return first < last;
}

// The first box-relative column whose pixel centre x + 0.5 lies at or right of `x`: a span between
// two crossings a and b holds the pixels from firstCentre(a) to firstCentre(b). Without SSE4.1
// std::ceil is a library call, and this runs for every crossing: the ceiling is taken by truncation
// instead, of a value first brought near the box so that it fits an int.
int32_t firstCentre(double x, DeviceBox box) {
    const double v = std::clamp(x - 0.5, box.x0 - 1.0, box.x1 + 1.0);
    auto column = static_cast<int32_t>(v);
    column += column < v ? 1 : 0;
    return std::clamp(column, box.x0, box.x1) - box.x0;
}

} // namespace

// Three passes: the crossings are counted per row (summed into where each row starts), written
// into their rows' places, then each row's are sorted and filled between.
void ScanConverter::renderAliased(const FT_Outline& outline, DeviceBox box, RunSink sink, void* user) {
    assert(sink != nullptr);
    if (box.empty() || outline.n_points <= 0) {
        return;
    }
    // Room made once for more spans than a row of the level's shapes holds, so that a row crossing
    // a few more edges than any before does not allocate in the middle of a frame.
    constexpr size_t spansAtFirst = 64;
    if (_spans.capacity() < spansAtFirst) {
        _spans.reserve(spansAtFirst);
    }
    countCrossings(outline, box);
    placeCrossings(outline, box);
    fillBetweenCrossings((outline.flags & FT_OUTLINE_EVEN_ODD_FILL) != 0, box, sink, user);
}

// _rowCrossings[r] becomes where row r's crossings start, [rows] their total.
void ScanConverter::countCrossings(const FT_Outline& outline, DeviceBox box) {
    const auto rows = static_cast<size_t>(box.y1 - box.y0);
    _rowCrossings.assign(rows + 1, 0);
    forEachEdge(outline, [&](const FT_Vector& p, const FT_Vector& q) {
        int32_t first = 0, last = 0;
        if (crossedRows(p, q, box, first, last)) {
            ++_rowCrossings[static_cast<size_t>(first - box.y0)];
            --_rowCrossings[static_cast<size_t>(last - box.y0)];
        }
        return true;
    });
    int32_t running = 0, total = 0;
    for (size_t r = 0; r < rows; ++r) {
        running += _rowCrossings[r];
        _rowCrossings[r] = total;
        total += running;
    }
    _rowCrossings[rows] = total;
    if (_crossings.size() < static_cast<size_t>(total)) {
        // Room made once for more than the level's fills cross in a tile, and twice what is needed
        // when that is not enough, so that a thread does not grow it a step at a time as it meets
        // ever larger fills.
        constexpr size_t crossingsAtFirst = 8192;
        _crossings.resize(std::max(crossingsAtFirst, 2 * static_cast<size_t>(total)));
    }
}

// Writes every crossing into its row's place; each row's start moves on to the next row's start, so
// that afterwards row r's crossings are [end of r - 1, end of r).
void ScanConverter::placeCrossings(const FT_Outline& outline, DeviceBox box) {
    forEachEdge(outline, [&](const FT_Vector& p, const FT_Vector& q) {
        int32_t first = 0, last = 0;
        if (!crossedRows(p, q, box, first, last)) {
            return true;
        }
        const double x0 = toPixels(p.x), y0 = toPixels(p.y), y1 = toPixels(q.y);
        const double dxdy = (toPixels(q.x) - x0) / (y1 - y0);
        const int32_t direction = y1 > y0 ? 1 : -1;
        for (int32_t row = first; row < last; ++row) {
            int32_t& next = _rowCrossings[static_cast<size_t>(row - box.y0)];
            _crossings[static_cast<size_t>(next++)] = Crossing{x0 + (row + 0.5 - y0) * dxdy, direction};
        }
        return true;
    });
}

void ScanConverter::fillBetweenCrossings(bool evenOdd, DeviceBox box, RunSink sink, void* user) {
    const auto rows = static_cast<size_t>(box.y1 - box.y0);
    int32_t start = 0;
    for (size_t r = 0; r < rows; ++r) {
        const int32_t end = _rowCrossings[r];
        Crossing* crossings = _crossings.data() + start;
        const int32_t count = end - start;
        start = end;
        // A row crosses a few edges: insertion sort.
        for (int32_t i = 1; i < count; ++i) {
            const Crossing c = crossings[i];
            int32_t j = i;
            for (; j > 0 && crossings[j - 1].x > c.x; --j) {
                crossings[j] = crossings[j - 1];
            }
            crossings[j] = c;
        }
        FullSpans runs(_spans, box.x0);
        int32_t winding = 0;
        for (int32_t i = 0; i + 1 < count; ++i) {
            winding += crossings[i].direction;
            if (evenOdd ? (winding & 1) != 0 : winding != 0) {
                runs.add(firstCentre(crossings[i].x, box), firstCentre(crossings[i + 1].x, box));
            }
        }
        if (const RowRuns row = runs.row(); row.count > 0) {
            sink(box.y0 + static_cast<int32_t>(r), row, user);
        }
    }
}

void ScanConverter::fill(const FT_Outline& outline, DeviceBox box, uint8_t* out, size_t stride) {
    assert(out != nullptr && stride >= static_cast<size_t>(std::max(box.x1 - box.x0, 0)));
    FillTarget target{out, stride, box};
    render(outline, box, &fillRuns, &target);
}

void ScanConverter::releaseStorage() {
    std::vector<float>().swap(_cells);
    std::vector<uint64_t>().swap(_dirty);
    std::vector<uint8_t>().swap(_coverage);
    std::vector<FT_Span>().swap(_spans);
    std::vector<FT_Span>().swap(_rowSpans);
    std::vector<const uint8_t*>().swap(_rowMasks);
    std::vector<int32_t>().swap(_rowCrossings);
    std::vector<Crossing>().swap(_crossings);
    _box = DeviceBox{};
    _width = _height = _stride = _words = 0;
}

void ScanConverter::begin(DeviceBox box) {
    _box = box;
    _width = box.x1 - box.x0;
    _height = box.y1 - box.y0;
    // An edge at the right side writes up to two columns past it; the sweep reads whole chunks.
    const int32_t chunks = (_width + 3 + (1 << chunkShift) - 1) >> chunkShift;
    _stride = chunks << chunkShift;
    _words = (chunks + 63) / 64;
    // The cells are all zero between calls, so a new shape of the same storage needs no clearing.
    const size_t cells = static_cast<size_t>(_stride) * static_cast<size_t>(_height);
    if (_cells.size() < cells) {
        _cells.resize(cells, 0.0f);
    }
    if (_coverage.size() < static_cast<size_t>(_stride)) {
        _coverage.resize(static_cast<size_t>(_stride));
    }
    // A row's runs: a stretch before each chunk and one after the last, each chunk a span at most.
    // The room doubles, so that boxes growing wider over a level's first frames seldom allocate.
    if (const auto runs = static_cast<size_t>(2 * chunks + 1); _rowSpans.size() < runs) {
        _rowSpans.resize(std::max(runs, 2 * _rowSpans.size()));
        _rowMasks.resize(_rowSpans.size());
    }
    const size_t words = static_cast<size_t>(_words) * static_cast<size_t>(_height);
    if (_dirty.size() < words) {
        _dirty.resize(words, 0);
    }
}

void ScanConverter::addEdge(double x0, double y0, double x1, double y1) {
    if (y0 == y1 || std::max(y0, y1) <= 0 || std::min(y0, y1) >= _height || std::min(x0, x1) >= _width) {
        return; // no area, or above, below or right of the box: it changes no pixel inside
    }
    const double width = _width;
    if (x0 >= 0 && x1 >= 0 && x0 <= width && x1 <= width) {
        addInsideEdge(x0, y0, x1, y1); // within the box's columns, the commonest
        return;
    }
    // Split where the edge crosses the box's left or right side; each part then lies on one side.
    for (const double side : {0.0, width}) {
        if ((x0 < side) != (x1 < side) && x0 != side && x1 != side) {
            const double y = y0 + (side - x0) * (y1 - y0) / (x1 - x0);
            addEdge(x0, y0, side, y);
            addEdge(side, y, x1, y1);
            return;
        }
    }
    if (std::max(x0, x1) <= 0) {
        // Left of the box, it still adds its winding to every pixel of its rows.
        addInsideEdge(0, y0, 0, y1);
    } else {
        addInsideEdge(x0, y0, x1, y1);
    }
}

void ScanConverter::addInsideEdge(double x0, double y0, double x1, double y1) {
    double direction = 1;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        direction = -1;
    }
    const double dxdy = (x1 - x0) / (y1 - y0);
    // Both ends clamped to the rows first, so truncation is the floor and the ceiling is near it.
    const auto first = static_cast<int32_t>(std::max(0.0, y0));
    const double bottom = std::min(static_cast<double>(_height), y1);
    auto last = static_cast<int32_t>(bottom);
    last += last < bottom ? 1 : 0;
    if (dxdy != 0 && std::fabs(dxdy) <= 1) {
        addSteepEdge(x0, y0, y1, dxdy, direction, first, last);
        return;
    }
    if (dxdy == 0) {
        addVerticalEdge(x0, y0, y1, direction, first, last);
        return;
    }
    for (int32_t row = first; row < last; ++row) {
        const double ya = std::max(y0, static_cast<double>(row));
        const double yb = std::min(y1, row + 1.0);
        if (yb > ya) {
            accumulate(row, x0 + (ya - y0) * dxdy, x0 + (yb - y0) * dxdy, direction * (yb - ya));
        }
    }
}

// Forced inline: steep edges call it for every row they cross, and GCC at -O2 left it a call.
[[gnu::always_inline]] inline void ScanConverter::addCells(int32_t row, int32_t column, float first,
                                                           float second, float third) {
    float* cells = _cells.data() + static_cast<size_t>(row) * static_cast<size_t>(_stride);
    cells[column] += first;
    cells[column + 1] += second;
    cells[column + 2] += third;
    // The three cells lie in one chunk or two neighbouring ones.
    uint64_t* dirty = _dirty.data() + static_cast<size_t>(row) * static_cast<size_t>(_words);
    const int32_t chunk = column >> chunkShift, lastChunk = (column + 2) >> chunkShift;
    dirty[chunk >> 6] |= uint64_t{1} << (chunk & 63);
    dirty[lastChunk >> 6] |= uint64_t{1} << (lastChunk & 63);
}

#if defined(__SSE2__)
// Two rows of a steep edge at a time, from `first` while two remain before `last`: lane by lane the
// arithmetic of addSteepEdge's loop, operation for operation, so the cells come out the same (the
// scan converter's test compares the two). Returns the first row it left.
int32_t ScanConverter::addSteepRowsSse2(double x0, double y0, double y1, double dxdy, double direction,
                                        int32_t first, int32_t last) {
    const double limit = _width;
    const double rowsPerColumn = 1 / std::fabs(dxdy);
    int32_t row = first;
    const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0), half = _mm_set1_pd(0.5);
    const __m128d top = _mm_set1_pd(y0), bottom = _mm_set1_pd(y1), left = _mm_set1_pd(x0),
                  slope = _mm_set1_pd(dxdy), sign = _mm_set1_pd(direction), right = _mm_set1_pd(limit),
                  perColumn = _mm_set1_pd(rowsPerColumn);
    const auto clampToBox = [&](__m128d v) { return _mm_min_pd(_mm_max_pd(v, zero), right); };
    for (; row + 2 <= last; row += 2) {
        const __m128d rows = _mm_set_pd(row + 1.0, static_cast<double>(row));
        const __m128d ya = _mm_max_pd(top, rows);
        const __m128d yb = _mm_min_pd(bottom, _mm_add_pd(rows, one));
        const __m128d xa = _mm_add_pd(left, _mm_mul_pd(_mm_sub_pd(ya, top), slope));
        const __m128d xb = _mm_add_pd(left, _mm_mul_pd(_mm_sub_pd(yb, top), slope));
        const __m128d xl = clampToBox(_mm_min_pd(xa, xb)), xr = clampToBox(_mm_max_pd(xa, xb));
        const __m128i columns = _mm_cvttpd_epi32(xl);
        const __m128d column = _mm_cvtepi32_pd(columns), next = _mm_add_pd(column, one);
        const __m128d split = _mm_min_pd(xr, next);
        const __m128d rise = _mm_mul_pd(sign, _mm_max_pd(_mm_sub_pd(yb, ya), zero));
        const __m128d near =
            _mm_min_pd(_mm_max_pd(_mm_mul_pd(_mm_mul_pd(sign, _mm_sub_pd(split, xl)), perColumn),
                                  _mm_min_pd(rise, zero)),
                       _mm_max_pd(rise, zero));
        const __m128d far = _mm_sub_pd(rise, near);
        const __m128d nearMiddle = _mm_sub_pd(_mm_mul_pd(half, _mm_add_pd(xl, split)), column);
        const __m128d farMiddle = _mm_sub_pd(_mm_mul_pd(half, _mm_add_pd(split, xr)), next);
        alignas(16) float a[4], b[4], c[4];
        _mm_store_ps(a, _mm_cvtpd_ps(_mm_mul_pd(near, _mm_sub_pd(one, nearMiddle))));
        _mm_store_ps(b, _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(near, nearMiddle),
                                                _mm_mul_pd(far, _mm_sub_pd(one, farMiddle)))));
        _mm_store_ps(c, _mm_cvtpd_ps(_mm_mul_pd(far, farMiddle)));
        addCells(row, _mm_cvtsi128_si32(columns), a[0], b[0], c[0]);
        addCells(row + 1, _mm_cvtsi128_si32(_mm_srli_si128(columns, 4)), a[1], b[1], c[1]);
    }
    return row;
}
#endif

// An edge that moves at most a column per row lies, in each row, in one column or in two
// neighbouring ones. Split where it crosses into the next column (at its end when it does not),
// each part covers its column's cells as an edge within one column does: the same three cells
// every row, whichever it is, so that no row has to guess.
void ScanConverter::addSteepEdge(double x0, double y0, double y1, double dxdy, double direction,
                                 int32_t first, int32_t last) {
    const double limit = _width;
    const double rowsPerColumn = 1 / std::fabs(dxdy);
    int32_t row = first;
#if defined(__SSE2__)
    if (scan::useSse2) {
        row = addSteepRowsSse2(x0, y0, y1, dxdy, direction, first, last);
    }
#endif
    for (; row < last; ++row) {
        const double ya = std::max(y0, static_cast<double>(row));
        const double yb = std::min(y1, row + 1.0);
        const double xa = x0 + (ya - y0) * dxdy, xb = x0 + (yb - y0) * dxdy;
        const double xl = std::clamp(std::min(xa, xb), 0.0, limit);
        const double xr = std::clamp(std::max(xa, xb), 0.0, limit);
        const auto column = static_cast<int32_t>(xl);
        const double split = std::min(xr, column + 1.0);
        const double rise = direction * std::max(yb - ya, 0.0);
        const double near =
            std::clamp(direction * (split - xl) * rowsPerColumn, std::min(rise, 0.0), std::max(rise, 0.0));
        const double far = rise - near;
        const double nearMiddle = 0.5 * (xl + split) - column;
        const double farMiddle = 0.5 * (split + xr) - (column + 1);
        addCells(row, column, static_cast<float>(near * (1 - nearMiddle)),
                 static_cast<float>(near * nearMiddle + far * (1 - farMiddle)),
                 static_cast<float>(far * farMiddle));
    }
}

// An edge along one column writes the same two cells in every row it crosses whole (only its first
// and last rows take part of a row): a loop of its own, away from the shallow edges' branches.
void ScanConverter::addVerticalEdge(double x, double y0, double y1, double direction, int32_t first,
                                    int32_t last) {
    const double xl = std::clamp(x, 0.0, static_cast<double>(_width));
    const auto column = static_cast<int32_t>(xl);
    const double middle = xl - column;
    const int32_t chunk = column >> chunkShift, nextChunk = (column + 1) >> chunkShift;
    const uint64_t bit = uint64_t{1} << (chunk & 63), nextBit = uint64_t{1} << (nextChunk & 63);
    const auto stride = static_cast<size_t>(_stride), words = static_cast<size_t>(_words);
    for (int32_t row = first; row < last; ++row) {
        const double rise = direction * (std::min(y1, row + 1.0) - std::max(y0, static_cast<double>(row)));
        float* cells = _cells.data() + static_cast<size_t>(row) * stride;
        cells[column] += static_cast<float>(rise * (1.0 - middle));
        cells[column + 1] += static_cast<float>(rise * middle);
        uint64_t* dirty = _dirty.data() + static_cast<size_t>(row) * words;
        dirty[chunk >> 6] |= bit;
        dirty[nextChunk >> 6] |= nextBit;
    }
}

void ScanConverter::accumulate(int32_t row, double xa, double xb, double rise) {
    const double limit = _width;
    const double xl = std::clamp(std::min(xa, xb), 0.0, limit);
    const double xr = std::clamp(std::max(xa, xb), 0.0, limit);
    const auto column = static_cast<int32_t>(xl); // xl >= 0: truncation is the floor
    float* cells = _cells.data() + static_cast<size_t>(row) * static_cast<size_t>(_stride);
    if (xr <= column + 1.0) {
        // Within one column: the part of it right of the edge's middle is covered.
        const double middle = 0.5 * (xl + xr) - column;
        cells[column] += static_cast<float>(rise * (1.0 - middle));
        cells[column + 1] += static_cast<float>(rise * middle);
        mark(row, column, column + 1);
        return;
    }
    // Across columns. The edge's height is spread evenly over its width w = xr - xl; cell i takes
    // the change in how much of column i lies right of it, covered(i) = (ramp(i + 1 - xl) -
    // ramp(i + 1 - xr)) / w with ramp(u) the area under min(max(v, 0), 1) from 0 to u. That is
    // 0.5 (column + 1 - xl)^2 / w in the first column, (i + 0.5 - xl) / w in the columns the edge
    // crosses whole, and (end - xl - 0.5 - 0.5 (end - xr)^2) / w in the last; each is scaled by
    // `rise` here.
    auto end = static_cast<int32_t>(xr);
    end += end < xr ? 1 : 0;
    const double perWidth = rise / (xr - xl);
    const double lead = column + 1 - xl, trail = end - xr;
    double before = 0.5 * lead * lead * perWidth;
    cells[column] += static_cast<float>(before);
    for (int32_t i = column + 1; i < end - 1; ++i) {
        const double covered = (i + 0.5 - xl) * perWidth;
        cells[i] += static_cast<float>(covered - before);
        before = covered;
    }
    const double last = (end - xl - 0.5 - 0.5 * trail * trail) * perWidth;
    cells[end - 1] += static_cast<float>(last - before);
    cells[end] += static_cast<float>(rise - last);
    mark(row, column, end);
}

void ScanConverter::mark(int32_t row, int32_t x0, int32_t x1) {
    uint64_t* words = _dirty.data() + static_cast<size_t>(row) * static_cast<size_t>(_words);
    const int32_t first = x0 >> chunkShift, last = x1 >> chunkShift;
    if (first >> 6 == last >> 6) {
        // One word (an edge shorter than 512 pixels in a row): its bits from first to last at once,
        // rather than a loop whose length the processor cannot foresee.
        words[first >> 6] |= ((uint64_t{2} << (last & 63)) - 1) & (~uint64_t{0} << (first & 63));
        return;
    }
    for (int32_t chunk = first; chunk <= last; ++chunk) {
        words[chunk >> 6] |= uint64_t{1} << (chunk & 63);
    }
}

void ScanConverter::sweep(int32_t row, bool evenOdd, RunSink sink, void* user) {
    static_assert(chunkSize == 1 << chunkShift);
    uint64_t* words = _dirty.data() + static_cast<size_t>(row) * static_cast<size_t>(_words);
    float* cells = _cells.data() + static_cast<size_t>(row) * static_cast<size_t>(_stride);
    // Runs alternate: a stretch of one coverage (left out when zero), then neighbouring chunks joined
    // into one span over their coverage bytes. begin() made room for a row's most.
    FT_Span* spans = _rowSpans.data();
    const uint8_t** masks = _rowMasks.data();
    int count = 0;
    bool joinable = false; // the last span is chunks ending at x
    const auto constant = [&](int32_t from, int32_t to, float winding) {
        if (from < to) {
            if (const uint8_t coverage = coverageByte(winding, evenOdd); coverage != 0) {
                spans[count] = FT_Span{static_cast<short>(_box.x0 + from),
                                       static_cast<unsigned short>(to - from), coverage};
                masks[count++] = nullptr;
            }
            joinable = false;
        }
    };
    float winding = 0;
    int32_t x = 0; // the pixels left of x are handed to the runs
    for (int32_t w = 0; w < _words; ++w) {
        for (uint64_t bits = words[w]; bits != 0; bits &= bits - 1) {
            const int32_t start = (w * 64 + __builtin_ctzll(bits)) << chunkShift;
            // No edge between x and start: the coverage there is the running one.
            constant(x, std::min(start, _width), winding);
            uint8_t* bytes = _coverage.data() + start;
            if (evenOdd) {
                alignas(16) float sums[chunkSize];
                winding = sumChunk(cells + start, winding, sums);
                evenOddBytes(sums, bytes);
            } else {
                winding = nonZeroChunk(cells + start, winding, bytes);
            }
            // The chunk goes over whole as pixels of their own coverage: trimming the stretches of
            // one coverage at its ends would take more time (in branches the processor cannot
            // foresee) than compositing them with the rest.
            const int32_t end = std::min(start + chunkSize, _width);
            if (start >= end) {
                // Past the box: cells an edge at its right side wrote, now cleared.
            } else if (joinable) {
                spans[count - 1].len = static_cast<unsigned short>(spans[count - 1].len + (end - start));
            } else {
                spans[count] = FT_Span{static_cast<short>(_box.x0 + start),
                                       static_cast<unsigned short>(end - start), 255};
                masks[count++] = bytes;
                joinable = true;
            }
            x = start + chunkSize;
        }
        words[w] = 0;
    }
    constant(x, _width, winding);
    if (count > 0) {
        sink(_box.y0 + row, RowRuns{spans, masks, count}, user);
    }
}

} // namespace orvo::render
