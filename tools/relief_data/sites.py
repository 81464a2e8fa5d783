"""The sites of a country's map besides its towns, placed in the viewer's square (each
axis of the box of all sites scaled on its own, as the viewer scales them), where the
viewer's Voronoi cells are cut:

- along every coast, pairs of sites mirrored across it: a land site just inside and a
  sea site just outside, at the same small distance, and a second land site three times
  as far inside. The bisector of each pair is the coast, so the cells of the land end at
  the coast; the land sites, at the height of the nearest towns, keep the land above the
  sea to within about that distance of it (a town's own cell would sink from the town on
  toward the sea's -0.25), the second row keeping the corners between them near it;
- across land that no town reaches, a grid of land sites at the height of the nearest
  towns, so that a townless island or desert stands as land;
- across the sea, a grid of sea sites, so that no cell of the land reaches far out
  where a coast too fine for the pairs leaves a gap between them;
- four sea sites at the corners of the box, which fix the box that the viewer scales.

Land sites are rows of the town table, unnamed, with the height and the population
(the colour value) of the nearest towns weighed by their distance."""

import math

import numpy as np
from scipy.spatial import cKDTree
from shapely import vectorized
from shapely.affinity import affine_transform
from shapely.geometry.polygon import orient
from shapely.prepared import prep

MARGIN = 0.01        # the box of all sites: the land's box grown by this share a side
COAST_STEP = 1.0     # units of the viewer's square between two pairs along a coast
PAIR_OFFSET = 0.25   # a pair's sites stand this share of COAST_STEP from the coast
SMALL_ALONG = 1.5    # a small island's pairs: this many of its own steps apart, up to
                     # COAST_STEP (see coast_pairs)
FILL_STEP = 8.0      # units between the land sites of the land that no town reaches
NEAREST = 3          # towns whose height and population a land site takes
LEAST_ALTITUDE = 1   # metres: a land site stands above the sea


class Frame:
    """Degrees to the viewer's square for a box of all sites: x = 100 + 800 (lon - west)
    / (east - west), and alike for y, as the viewer's normalisation scales the box."""

    def __init__(self, bounds):
        west, south, east, north = bounds
        grow_x, grow_y = MARGIN * (east - west or 1.0), MARGIN * (north - south or 1.0)
        # A land that reaches a pole (Antarctica, closed along it) keeps its box there.
        self.box = (west - grow_x, max(south - grow_y, -90.0), east + grow_x,
                    min(north + grow_y, 90.0))
        w, s, e, n = self.box
        self.sx, self.sy = 800.0 / (e - w), 800.0 / (n - s)

    def to_square(self, lon, lat):
        return 100.0 + (np.asarray(lon) - self.box[0]) * self.sx, \
            100.0 + (np.asarray(lat) - self.box[1]) * self.sy

    def to_degrees(self, x, y):
        return self.box[0] + (np.asarray(x) - 100.0) / self.sx, \
            self.box[1] + (np.asarray(y) - 100.0) / self.sy

    def shape(self, shape):
        """A shape in degrees carried into the square."""
        return affine_transform(shape, [self.sx, 0.0, 0.0, self.sy,
                                        100.0 - self.box[0] * self.sx, 100.0 - self.box[1] * self.sy])

    def corners(self):
        w, s, e, n = self.box
        return [(w, s), (e, s), (e, n), (w, n)]


def least_offset(frame):
    """The least distance (units) at which a site's place survives its rounding to a
    single-precision float in radians: three steps of a float at the largest coordinate
    (rounding moves a site by half a step at most)."""
    w, s, e, n = frame.box
    step_x = np.spacing(np.float32(math.radians(max(abs(w), abs(e))))) / math.radians(e - w) * 800
    step_y = np.spacing(np.float32(math.radians(max(abs(s), abs(n))))) / math.radians(n - s) * 800
    return 3.0 * float(max(step_x, step_y))


def ring_pairs(ring, step, offset):
    """Sites along a ring (n x 2, land on its left) at the points `step` apart or less
    along it: the land sites `offset` and 3 `offset` to its left, the sea site `offset` to
    its right."""
    c = np.asarray(ring, dtype=np.float64)
    edges = np.diff(c, axis=0)
    lengths = np.hypot(edges[:, 0], edges[:, 1])
    keep = lengths > 0
    c0, edges, lengths = c[:-1][keep], edges[keep], lengths[keep]
    if len(lengths) == 0:
        return np.zeros((0, 2)), np.zeros((0, 2))
    ends = np.cumsum(lengths)
    count = max(3, int(math.ceil(ends[-1] / step)))
    at = (np.arange(count) + 0.5) * (ends[-1] / count)
    k = np.minimum(np.searchsorted(ends, at, side="right"), len(ends) - 1)
    along = (at - (ends[k] - lengths[k]))[:, None] / lengths[k][:, None]
    points = c0[k] + along * edges[k]
    right = np.column_stack((edges[k][:, 1], -edges[k][:, 0])) / lengths[k][:, None]
    return np.vstack((points - offset * right, points - 3 * offset * right)), points + offset * right


def coast_pairs(land, least):
    """The land and sea sites of the pairs along every ring of the land (a MultiPolygon in
    the square), a sea ring per coast ring. A small or thin island (its width measured
    as 4 area / perimeter) gets a smaller step, so that it keeps its shape; no offset is
    under `least`. The pairs of such an island stand SMALL_ALONG steps apart along its
    coast: the land a coast loses grows with the pairs' offset, not with their spacing
    (between two pairs the coast still runs halfway between their rows), and an island
    a few steps wide needs its pairs close across it, not along it. At 1.5 steps the world
    draws as much of its land as at one (the least of the 105 countries of 100 towns,
    Chile, 0.954 instead of 0.955), with a fifth fewer land sites for Canada."""
    land_sites, sea_rings = [], []
    for polygon in land.geoms:
        polygon = orient(polygon, 1.0)  # outer ring counter-clockwise: the land on its left
        for ring in [polygon.exterior] + list(polygon.interiors):
            width = 4 * abs(_ring_area(ring.coords)) / max(ring.length, 1e-12)
            step = max(min(COAST_STEP, width / 12), least / PAIR_OFFSET)
            along = min(COAST_STEP, SMALL_ALONG * step)
            inner, outer = ring_pairs(ring.coords, along, PAIR_OFFSET * step)
            land_sites.append(inner)
            sea_rings.append(outer)
    return land_sites, sea_rings


def _ring_area(coords):
    c = np.asarray(coords)
    return 0.5 * float(np.dot(c[:-1, 0], c[1:, 1]) - np.dot(c[1:, 0], c[:-1, 1]))


def clear_of(land, points, least, on_land):
    """Which points lie on the land (or off it), and so by half of `least` in each
    direction that rounding to a float cannot carry them across the coast."""
    keep = np.ones(len(points), dtype=bool)
    half = least / 2
    for dx, dy in ((0, 0), (half, 0), (-half, 0), (0, half), (0, -half)):
        if len(points):
            keep &= vectorized.contains(land, points[:, 0] + dx, points[:, 1] + dy) == on_land
    return keep


def fill_sites(land, occupied, bounds=None, inside=True):
    """Sites on a grid FILL_STEP apart over the land (or, with `inside` false, over the
    rest of `bounds`), where no occupied site lies within FILL_STEP."""
    west, south, east, north = bounds or land.context.bounds
    xs = np.arange(west + FILL_STEP / 2, east, FILL_STEP)
    ys = np.arange(south + FILL_STEP / 2, north, FILL_STEP)
    gx, gy = (a.ravel() for a in np.meshgrid(xs, ys))
    grid = np.column_stack((gx, gy))[vectorized.contains(land, gx, gy) == inside] \
        if len(gx) else np.zeros((0, 2))
    if len(grid) == 0 or len(occupied) == 0:
        return grid
    distance, _ = cKDTree(occupied).query(grid, distance_upper_bound=FILL_STEP)
    return grid[~np.isfinite(distance)]


def nearest_values(towns_xy, alts, pops, points):
    """The altitude (at least LEAST_ALTITUDE) and population of the nearest towns at each
    point, weighed by the inverse square of their distance."""
    k = min(NEAREST, len(towns_xy))
    distance, index = cKDTree(towns_xy).query(points, k=k)
    distance, index = distance.reshape(len(points), k), index.reshape(len(points), k)
    weight = 1.0 / np.maximum(distance, 1e-9) ** 2
    weight /= weight.sum(axis=1, keepdims=True)
    alt = np.maximum(np.rint((weight * alts[index]).sum(axis=1)), LEAST_ALTITUDE)
    pop = np.rint((weight * pops[index]).sum(axis=1))
    return alt.astype(np.int64), pop.astype(np.int64)


def map_sites(land_degrees, towns, with_land_sites=True):
    """The land sites (town dicts without a name), the rings of sea sites (lists of
    (lon, lat)), the box's corners first, and how many land sites fill the land that no
    town reaches, for the towns on the land (degrees)."""
    frame = Frame(land_degrees.bounds)
    land = prep(frame.shape(land_degrees))  # prepared once for every point test below
    least = least_offset(frame)
    tx, ty = frame.to_square([t["lon"] for t in towns], [t["lat"] for t in towns])
    towns_xy = np.column_stack((tx, ty))
    inner, outer = coast_pairs(land.context, least)
    # Off the land, and within the box: past a pole that the land is closed along
    # (Antarctica), a sea site stands on the pole's line.
    sizes = np.cumsum([len(ring) for ring in outer])[:-1]
    off = clear_of(land, np.vstack(outer), least, False)
    sea_rings = [np.clip(ring[keep], 100.0, 900.0) for ring, keep in zip(outer, np.split(off, sizes))]
    added, filled = np.zeros((0, 2)), 0
    if with_land_sites:
        inner = np.vstack(inner)
        inner = inner[clear_of(land, inner, least, True)]
        fill = fill_sites(land, np.vstack((towns_xy, inner)))
        added, filled = np.vstack((inner, fill)), len(fill)
    alts = np.array([t["alt"] for t in towns], dtype=np.float64)
    pops = np.array([t["pop"] for t in towns], dtype=np.float64)
    land_sites = []
    if len(added):
        alt, pop = nearest_values(towns_xy, alts, pops, added)
        lon, lat = frame.to_degrees(added[:, 0], added[:, 1])
        land_sites = [{"id": "", "name": "", "dept": "", "alt": int(a), "lon": float(x),
                       "lat": float(y), "pop": int(p)} for a, x, y, p in zip(alt, lon, lat, pop)]
    coast = np.vstack([towns_xy, added] + sea_rings)
    sea_rings.append(fill_sites(land, coast, (100.0, 100.0, 900.0, 900.0), inside=False))
    rings = [frame.corners()]
    for ring in sea_rings:
        lon, lat = frame.to_degrees(ring[:, 0], ring[:, 1])
        rings.append(list(zip(lon.tolist(), lat.tolist())))
    return land_sites, rings, filled
