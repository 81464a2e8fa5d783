"""What the viewer will draw of a folder, measured on the folder's own numbers: the sites
scaled into the viewer's square as the viewer scales them, their Voronoi cells (from the
Delaunay triangulation of scipy's Qhull, as OpenCV's subdivision cuts them), each cell a fan of triangles from its site's
height to corners at a third of the summed heights of the sites around them, as the
relief mesh lifts them. The land drawn is the part of the cells of sites above the sea
where those fans stand above the sea plane; it is compared with the real coast:

- land drawn: the share of the coast's land (even-odd over its rings) that is drawn;
- sea drawn as land: the area drawn outside the coast, as a share of the land's;
- land shown: the share of the land whose nearest site is a town (a row of the table);
- each island that holds a town: the share of it drawn;
- towns whose cell reaches outside the map (unbounded, or past the square of side w)."""

import math

import numpy as np
from scipy.spatial import Delaunay, cKDTree
from shapely import vectorized
from shapely.geometry import Polygon

from .viewer_rules import MAP_SIDE, viewer_square

LAND_STEP = 1.0          # units of the square between two samples of the land
SEA_STEP = 2.0           # and of the sea
ISLAND_SAMPLES = 400     # samples on each island that holds a town
ISLAND_WIDTH = 0.01      # units: a sliver narrower than this (4 area / perimeter) is no
                         # island any picture shows (the largest poster's pixel is 0.03)
ALTITUDE_PER_UNIT = 20000.0  # metres per unit of height, as the viewer divides
SEA_HEIGHT = -0.25       # a border site's height
CHUNK = 100000           # samples at a time, to bound memory


def border_rings(border):
    """Positions cut into rings: a ring ends where its first position comes back (GeoJSON
    closes every ring so). Positions after the last closed ring form one more ring."""
    rings, start = [], 0
    for i in range(1, len(border)):
        if i - 1 > start and border[i - 1] == border[start]:
            rings.append(border[start:i])
            start = i
    if start < len(border):
        rings.append(border[start:])
    return rings


class Relief:
    """The relief mesh of a folder's sites: `rows` the town table's (A, x, y, n, d),
    `border` the border positions (radians as read)."""

    def __init__(self, rows, border):
        raw = np.array([(r[1], r[2]) for r in rows] + list(border), dtype=np.float64).reshape(-1, 2)
        self.towns = len(rows)
        square = viewer_square(raw)
        altitudes = np.array([r[0] for r in rows], dtype=np.float64)
        heights = np.concatenate(((altitudes / ALTITUDE_PER_UNIT).astype(np.float32),
                                  np.full(len(border), SEA_HEIGHT)))
        # The seed point: the first site in (y, x) order, scaled 20 units left and below.
        raw32 = raw.astype(np.float32)
        low, span = raw32.min(axis=0), raw32.max(axis=0) - raw32.min(axis=0)
        first = raw32[np.lexsort((raw32[:, 0], raw32[:, 1]))[0]]
        seed = (0.1 + ((first - low) / span).astype(np.float64)) * 0.8 * MAP_SIDE
        # The viewer keeps one site per scaled position: the one read first here.
        _, keep = np.unique(square, axis=0, return_index=True)
        keep = np.sort(keep)
        self.index = keep  # the site (row, then border position) of each point
        self.points = np.vstack((square[keep], seed.astype(np.float32)))
        self.heights = np.append(heights[keep], 0.0)
        self.box = (raw32.min(axis=0), raw32.max(axis=0))
        self.tree = cKDTree(self.points)
        self._cells(Delaunay(self.points))

    def _cells(self, delaunay):
        """The Voronoi cells, from their dual: each Delaunay triangle's circumcentre is a
        corner, at a third of the heights of its three sites; each edge between two
        triangles is a ridge between the corners of the two, one of the hull a ridge
        out to infinity (-1). A site stands above the sea whole when its cell is bounded
        and every corner of it above the sea."""
        simplices, n = delaunay.simplices, len(self.points)
        self.corners = circumcentres(self.points[simplices])
        self.corner_heights = self.heights[simplices].sum(axis=1) / 3.0
        # The triangles of each site, in runs: a reduction over each run is one per site.
        order = np.argsort(simplices.ravel(), kind="stable")
        owners = simplices.ravel()[order]
        runs = np.flatnonzero(np.concatenate(([True], owners[1:] != owners[:-1])))

        def per_site(reduce, values, empty):
            out = np.full((n,) + values.shape[1:], empty)
            out[owners[runs]] = reduce.reduceat(values[order // 3], runs, axis=0)
            return out

        lowest = per_site(np.minimum, self.corner_heights, np.inf)
        self.bounded = np.zeros(n, dtype=bool)
        self.bounded[owners] = True  # a site that no triangle holds has no cell
        self.bounded[delaunay.convex_hull.ravel()] = False
        self.bounded[simplices[~np.isfinite(self.corners).all(axis=1)].ravel()] = False
        self.whole = (self.heights > 0) & (lowest >= 0) & self.bounded
        # Corner boxes of the cells, for the cells that reach past the square.
        self.low = per_site(np.minimum, self.corners, np.inf)
        self.high = per_site(np.maximum, self.corners, -np.inf)
        # Each edge of a triangle once: the edge opposite corner j of triangle t, between
        # t and its neighbour there (an inner edge is seen from both: kept from the lower).
        t = np.repeat(np.arange(len(simplices)), 3)
        j = np.tile(np.arange(3), len(simplices))
        other = delaunay.neighbors.ravel()
        once = (other < 0) | (t < other)
        t, j, other = t[once], j[once], other[once]
        ridge_points = np.column_stack((simplices[t, (j + 1) % 3], simplices[t, (j + 2) % 3]))
        self._ridges(ridge_points, np.column_stack((t, other)))

    def _ridges(self, ridge_points, ridge_vertices):
        """The ridges of each site, padded: ridge_of[i] lists the ridges of site i."""
        owners = ridge_points.ravel()
        ridge = np.repeat(np.arange(len(ridge_points)), 2)
        order = np.argsort(owners, kind="stable")
        owners, ridge = owners[order], ridge[order]
        counts = np.bincount(owners, minlength=len(self.points))
        # Only the fans of sites above the sea are ever looked into.
        width = int(counts[self.heights > 0].max()) if (self.heights > 0).any() else 1
        starts = np.concatenate(([0], np.cumsum(counts)[:-1]))
        slot = np.arange(len(owners)) - starts[owners]
        fits = slot < width
        self.ridge_of = np.full((len(self.points), width), -1, dtype=np.int64)
        self.ridge_of[owners[fits], slot[fits]] = ridge[fits]
        self.ridge_vertices = np.vstack((ridge_vertices, [[-1, -1]]))  # for padding

    def cells_beyond_map(self):
        """The rows of the table whose cell is unbounded or reaches past the square."""
        past = ~self.bounded | (self.low.min(axis=1) < 0) | (self.high.max(axis=1) > MAP_SIDE)
        past[-1] = False  # the seed point is no row
        return sorted(int(i) for i in self.index[past[:-1].nonzero()[0]] if i < self.towns)

    def drawn(self, samples):
        """For each sample point of the square: (whether the land is drawn there, whether
        its nearest site is a row of the town table)."""
        drawn = np.zeros(len(samples), dtype=bool)
        shown = np.zeros(len(samples), dtype=bool)
        for start in range(0, len(samples), CHUNK):
            p = samples[start:start + CHUNK]
            _, site = self.tree.query(p)
            is_row = (self.index[np.minimum(site, len(self.index) - 1)] < self.towns) & \
                (site < len(self.points) - 1)
            shown[start:start + CHUNK] = is_row
            drawn[start:start + CHUNK] = self.whole[site]
            up = np.flatnonzero(is_row & (self.heights[site] > 0) & ~self.whole[site])
            drawn[start + up] = self._above_sea(p[up], site[up])
        return drawn, shown

    def _above_sea(self, p, site):
        """Whether the fan of each site stands above the sea at p (in the site's cell)."""
        if len(p) == 0:
            return np.zeros(0, dtype=bool)
        ridges = self.ridge_of[site]                       # m x width
        ends = self.ridge_vertices[ridges]                 # m x width x 2
        bounded = (ends >= 0).all(axis=2) & (ridges >= 0)
        a = self.corners[np.maximum(ends[..., 0], 0)]
        b = self.corners[np.maximum(ends[..., 1], 0)]
        s = self.points[site][:, None, :]
        q = p[:, None, :]
        # Barycentric coordinates of q in the triangle (s, a, b).
        e1, e2, e0 = a - s, b - s, q - s
        det = e1[..., 0] * e2[..., 1] - e1[..., 1] * e2[..., 0]
        with np.errstate(divide="ignore", invalid="ignore"):
            u = (e0[..., 0] * e2[..., 1] - e0[..., 1] * e2[..., 0]) / det
            w = (e1[..., 0] * e0[..., 1] - e1[..., 1] * e0[..., 0]) / det
            t = 1.0 - u - w
        with np.errstate(invalid="ignore"):
            fit = np.where(bounded & (det != 0), np.minimum(np.minimum(u, w), t), -np.inf)
        best = np.argmax(fit, axis=1)
        rows = np.arange(len(p))
        u, w, t = u[rows, best], w[rows, best], t[rows, best]
        za = self.corner_heights[np.maximum(ends[rows, best, 0], 0)]
        zb = self.corner_heights[np.maximum(ends[rows, best, 1], 0)]
        z = t * self.heights[site] + u * za + w * zb
        return bounded[rows, best] & (z >= 0)

    def to_square(self, positions):
        """Positions (radians as read) scaled with the box of the sites."""
        s = np.asarray(positions, dtype=np.float32).reshape(-1, 2)
        low, high = self.box
        t = (s - low) / (high - low)
        return ((0.1 + 0.8 * t.astype(np.float64)) * MAP_SIDE).astype(np.float32).astype(np.float64)


def circumcentres(triangles):
    """The centres of the circles through the corners of each triangle (m x 3 x 2); scipy
    gives a Delaunay triangulation's topology but not these, its Voronoi vertices."""
    a = triangles[:, 0]
    b, c = triangles[:, 1] - a, triangles[:, 2] - a
    b2, c2 = (b * b).sum(axis=1), (c * c).sum(axis=1)
    with np.errstate(divide="ignore", invalid="ignore"):  # a flat triangle: no centre
        d = 2.0 * (b[:, 0] * c[:, 1] - b[:, 1] * c[:, 0])
        return a + np.column_stack(((c[:, 1] * b2 - b[:, 1] * c2) / d, (b[:, 0] * c2 - c[:, 0] * b2) / d))


def grid(bounds, step):
    x0, y0, x1, y1 = bounds
    xs = np.arange(math.floor(x0 / step) * step + step / 2, x1, step)
    ys = np.arange(math.floor(y0 / step) * step + step / 2, y1, step)
    gx, gy = np.meshgrid(xs, ys)
    return gx.ravel(), gy.ravel()


def land_samples(rings, step):
    """The sample points of the land, `step` apart: inside an odd number of rings."""
    xs, ys = grid((0, 0, MAP_SIDE, MAP_SIDE), step)
    inside = np.zeros(len(xs), dtype=bool)
    n = len(np.arange(step / 2, MAP_SIDE, step))
    for ring in rings:
        if len(ring) < 3:
            continue
        (x0, y0), (x1, y1) = ring.min(axis=0), ring.max(axis=0)
        c0, c1 = max(int(x0 / step) - 1, 0), min(int(x1 / step) + 2, n)
        r0, r1 = max(int(y0 / step) - 1, 0), min(int(y1 / step) + 2, n)
        if c0 >= c1 or r0 >= r1:
            continue
        cols, rows = np.meshgrid(np.arange(c0, c1), np.arange(r0, r1))
        k = (rows * n + cols).ravel()
        inside[k] ^= vectorized.contains(Polygon(ring), xs[k], ys[k])
    return np.column_stack((xs, ys)), inside


def measure(rows, border, coast):
    """The figures of a folder (see the module's text) as a dict; `coast` the positions
    of the coast file (radians as read), or None to take the border's own rings."""
    relief = Relief(rows, border)
    rings = [relief.to_square(r) for r in border_rings(coast if coast is not None else border)]
    samples, inside = land_samples(rings, LAND_STEP)
    land = samples[inside]
    drawn, shown = relief.drawn(land)
    sea_x, sea_y = grid((0, 0, MAP_SIDE, MAP_SIDE), SEA_STEP)
    sea = np.column_stack((sea_x, sea_y))
    n_land = len(np.arange(LAND_STEP / 2, MAP_SIDE, LAND_STEP))
    at = ((sea_y // LAND_STEP).astype(int) * n_land + (sea_x // LAND_STEP).astype(int))
    sea = sea[~inside[at]]
    sea_drawn, sea_shown = relief.drawn(sea)
    land_area = max(len(land), 1) * LAND_STEP ** 2
    figures = {
        "land_drawn": float(drawn.mean()) if len(land) else None,
        "land_shown": float(shown.mean()) if len(land) else None,
        "sea_drawn": float(sea_drawn.sum()) * SEA_STEP ** 2 / land_area if len(land) else None,
        "sea_shown": float(sea_shown.sum()) * SEA_STEP ** 2 / land_area if len(land) else None,
        "samples": len(land),
        "beyond": relief.cells_beyond_map(),
        "islands": islands(relief, rings, rows) if coast is not None else [],
    }
    return figures


def islands(relief, rings, rows):
    """For each outer ring (an island, not a hole in one) that holds a town: (the ring's
    index, its area in units, the share of it drawn), sampled on about ISLAND_SAMPLES
    points."""
    towns = relief.to_square([(r[1], r[2]) for r in rows]) if rows else np.zeros((0, 2))
    towns = towns[np.argsort(towns[:, 0], kind="stable")]  # a ring's towns: a run of x
    shapes, inner = {}, []  # the rings' polygons; the rings of a town, a point inside each
    for k, ring in enumerate(rings):
        if len(ring) < 4:
            continue
        shapes[k] = shape = Polygon(ring)
        (x0, y0), (x1, y1) = ring.min(axis=0), ring.max(axis=0)
        run = towns[np.searchsorted(towns[:, 0], x0):np.searchsorted(towns[:, 0], x1, side="right")]
        near = run[(run[:, 1] >= y0) & (run[:, 1] <= y1)]
        if len(near) and 4 * abs(shape.area) >= ISLAND_WIDTH * shape.length and \
                vectorized.contains(shape, near[:, 0], near[:, 1]).any():
            inner.append((k, shape.representative_point().coords[0]))
    # A ring inside an odd number of other rings is a hole (a lake), not an island.
    points = np.array([p for _, p in inner]).reshape(-1, 2)
    depth, own = np.zeros(len(inner), dtype=np.int64), np.array([k for k, _ in inner])
    for j, shape in shapes.items():
        x0, y0, x1, y1 = shape.bounds
        near = np.flatnonzero((points[:, 0] >= x0) & (points[:, 0] <= x1) & (points[:, 1] >= y0)
                              & (points[:, 1] <= y1) & (own != j))
        if len(near):
            depth[near] += vectorized.contains(shape, points[near, 0], points[near, 1])
    # Each island's samples, all measured at once.
    found, samples = [], []
    for (k, _), d in zip(inner, depth):
        if d % 2:
            continue
        shape, ring = shapes[k], rings[k]
        area = abs(shape.area)
        step = math.sqrt(area / ISLAND_SAMPLES) if area > 0 else LAND_STEP
        (x0, y0), (x1, y1) = ring.min(axis=0), ring.max(axis=0)
        xs, ys = grid((x0, y0, x1, y1), step)
        inside = vectorized.contains(shape, xs, ys)
        if inside.any():
            found.append((k, area))
            samples.append(np.column_stack((xs[inside], ys[inside])))
    if not found:
        return []
    drawn, _ = relief.drawn(np.vstack(samples))
    island = np.repeat(np.arange(len(found)), [len(p) for p in samples])
    shares = np.bincount(island, weights=drawn) / np.bincount(island)
    return [(k, area, float(share)) for (k, area), share in zip(found, shares)]
