#pragma once

namespace tiv {

/// Piecewise linear interpolation over points (anything with x() and y()) in ascending x: below the first
/// point its y, at or beyond the last point its y, between two points on the line joining them. An empty range
/// gives 0, and so does an x that compares false with everything (NaN).
template<typename Iterator>
double linearapproximator(Iterator first, Iterator last, double x)
{
    if (first == last)
        return 0;
    if (x < first->x())
        return first->y();
    double result = 0;
    for (Iterator point = first; point != last; ++point) {
        if (!(x >= point->x()))
            continue;
        Iterator next = point;
        ++next;
        if (next == last)
            return point->y();
        // Here next lies beyond point, so the run is never 0.
        if (x < next->x())
            result = point->y() + (next->y() - point->y()) / (next->x() - point->x()) * (x - point->x());
    }
    return result;
}

} // namespace tiv
