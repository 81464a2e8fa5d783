"""Natural Earth's countries as shapes: each polygon of a country made continuous across
180 degrees and mended where it crosses itself, once, when the package is parsed (the
arrays of `part_arrays` are kept beside it by sources.py); and the World, which finds
the country that holds a set of places."""

import math

import numpy as np
from shapely import vectorized
from shapely.geometry import MultiPolygon, Polygon
from shapely.validation import make_valid

VOTE_PLACES = 500      # the most populous places that pick the country's border


def continuous(ring):
    """A ring (n x 2, degrees) with each longitude moved by whole turns to within 180
    degrees of the one before it, so that a ring across 180 runs on past it. A ring
    around a pole (Antarctica) then ends a turn away from where it starts: it is closed
    along the pole."""
    ring = np.asarray(ring, dtype=np.float64)
    lon = np.unwrap(ring[:, 0], period=360.0)
    out = np.column_stack((lon, ring[:, 1]))
    if abs(lon[-1] - lon[0]) > 180:
        pole = math.copysign(90.0, ring[:, 1].sum())
        out = np.vstack((out, [[lon[-1], pole], [lon[0], pole]]))
    return out


def polygons_of(shape):
    """The polygons of a polygonal shape (a GeometryCollection's lines and points left out)."""
    if isinstance(shape, Polygon):
        return [shape] if not shape.is_empty else []
    return [g for g in getattr(shape, "geoms", ()) if isinstance(g, Polygon) and not g.is_empty]


def valid_polygons(rings):
    """The valid polygons of a polygon's rings (degrees), each ring made continuous and the
    holes moved by whole turns beside the outer ring, mended where it crosses itself."""
    if len(rings[0]) < 4:
        return []  # a ring of no area (Vatican City's at 1:10m)
    outer = continuous(rings[0])
    holes = [continuous(r) for r in rings[1:] if len(r) >= 4]
    holes = [h + [360.0 * round((outer[0, 0] - h[0, 0]) / 360.0), 0] for h in holes]
    shape = Polygon(outer, holes)
    return polygons_of(shape if shape.is_valid else make_valid(shape).buffer(0))


def part_arrays(countries):
    """The valid polygons of every country (sources.countries) as flat arrays: how many
    polygons each country has, rings each polygon (its exterior first), and positions each
    ring; then every ring's positions one after the other."""
    parts = [valid_polygons(rings) for _, _, polygons in countries for rings in polygons]
    per_country, at = [], 0
    for _, _, polygons in countries:
        per_country.append(sum(len(p) for p in parts[at:at + len(polygons)]))
        at += len(polygons)
    polygons = [p for group in parts for p in group]
    rings = [np.asarray(r.coords) for p in polygons for r in [p.exterior] + list(p.interiors)]
    return {"part_counts": np.array(per_country, dtype=np.int64),
            "part_rings": np.array([1 + len(p.interiors) for p in polygons], dtype=np.int64),
            "part_positions": np.array([len(r) for r in rings], dtype=np.int64),
            "part_coordinates": np.concatenate(rings or [np.zeros((0, 2))]).reshape(-1, 2)}


def holds(shape, lons, lats):
    """Which of the places lie inside the shape, at their longitude or a turn aside."""
    inside = np.zeros(len(lons), dtype=bool)
    if len(lons) == 0:
        return inside
    for turn in (0.0, -360.0, 360.0):
        inside |= vectorized.contains(shape, np.asarray(lons) + turn, np.asarray(lats))
    return inside


def place_arrays(places):
    return (np.array([t["lon"] for t in places], dtype=np.float64),
            np.array([t["lat"] for t in places], dtype=np.float64))


class World:
    """Natural Earth's countries (sources.countries) and their valid polygons (the arrays of
    `part_arrays`), each country's shapes made when first asked for."""

    def __init__(self, countries, arrays):
        self.countries = countries
        self.boxes = []
        for _, _, polygons in self.countries:
            points = np.vstack([polygon[0] for polygon in polygons])
            self.boxes.append((points[:, 0].min(), points[:, 0].max(),
                               points[:, 1].min(), points[:, 1].max()))
        # Where each country's polygons, each polygon's rings and each ring's positions start.
        self.first_part = np.concatenate(([0], np.cumsum(arrays["part_counts"])))
        self.first_ring = np.concatenate(([0], np.cumsum(arrays["part_rings"])))
        self.first_position = np.concatenate(([0], np.cumsum(arrays["part_positions"])))
        self.coordinates = arrays["part_coordinates"]
        self.shapes = {}

    def parts(self, k):
        """The valid polygons of country k."""
        if k not in self.shapes:
            polygons = []
            for p in range(self.first_part[k], self.first_part[k + 1]):
                rings = [self.coordinates[self.first_position[r]:self.first_position[r + 1]]
                         for r in range(self.first_ring[p], self.first_ring[p + 1])]
                polygons.append(Polygon(rings[0], rings[1:]))
            self.shapes[k] = polygons
        return self.shapes[k]

    def pick(self, places):
        """The index of the country that holds most of the most populous places."""
        voters = sorted(places, key=lambda t: -t["pop"])[:VOTE_PLACES]
        lons, lats = place_arrays(voters)
        best, best_votes = None, 0
        for k, (west, east, south, north) in enumerate(self.boxes):
            near = (lats >= south) & (lats <= north) & (lons >= west) & (lons <= east)
            if not near.any():
                continue
            votes = int(holds(self.shape(k), lons[near], lats[near]).sum())
            if votes > best_votes:
                best, best_votes = k, votes
        return best

    def shape(self, k):
        """Country k's polygons in one shape (they do not overlap), for point tests."""
        return MultiPolygon(self.parts(k))
