"""The land of a map: the Natural Earth country (or countries) that the places of each
code lie in, the parts of it kept (the main land and the parts near it), moved to one
side of 180 degrees, joined into one (multi)polygon in degrees, clipped to a box if asked;
and the towns of that land, those just off its coast moved onto it."""

import math

import numpy as np
from scipy.spatial import cKDTree
from shapely import vectorized
from shapely.affinity import translate
from shapely.geometry import MultiPolygon, Point, Polygon, box
from shapely.ops import nearest_points
from shapely.prepared import prep

from . import sources
from .atlas import holds, place_arrays, polygons_of
from .report import Refused, counted, say

NEAR_KM = 300.0        # a part this near a kept part of its country is kept too
LARGE_SHARE = 0.25     # a part of at least this share of its country's land is kept
EARTH_KM = 6371.0
KM_PER_DEGREE = 111.2  # of latitude, and of longitude at the equator
COAST_KM = (2.0, 10.0)  # the bounds of the tolerance for a town off the coast, in km
MOVE_INLAND_KM = 0.25  # how far inside its coast a town off it is put, in km


def unwrap(lon, centre):
    """Longitudes moved by whole turns into centre - 180 .. centre + 180."""
    return lon - 360.0 * np.floor((np.asarray(lon) - centre + 180.0) / 360.0)


def shifted(shape, turns):
    """A shape moved by whole turns of longitude."""
    return translate(shape, xoff=360.0 * turns) if turns else shape


def area_km2(shape):
    """A shape's area in square kilometres, on a plane true to scale at its middle."""
    if shape.is_empty:
        return 0.0
    return shape.area * math.cos(math.radians(shape.centroid.y)) * KM_PER_DEGREE ** 2


def unit_vectors(points):
    lo, la = np.radians(points[:, 0]), np.radians(points[:, 1])
    return np.column_stack((np.cos(la) * np.cos(lo), np.cos(la) * np.sin(lo), np.sin(la)))


def country_parts(parts, all_parts, near_km=NEAR_KM, large_share=LARGE_SHARE):
    """The parts of a country that make its map, all moved to the main land's side of 180
    degrees; a line for each part left out; the centre longitude. The main land (the
    largest part) is kept, and every part of at least `large_share` of the country's land;
    then a part joins when it comes within `near_km` of a part already kept, until none
    does (each part joins once, so this ends after at most one round per part)."""
    areas = [area_km2(p) for p in parts]
    main = int(np.argmax(areas))
    centre = parts[main].representative_point().x
    parts = [shifted(p, -round((p.representative_point().x - centre) / 360.0)) for p in parts]
    total = sum(areas)
    kept = set(range(len(parts))) if all_parts else \
        {main} | {i for i, a in enumerate(areas) if a >= large_share * total}
    rings = [np.asarray(p.exterior.coords if isinstance(p, Polygon) else
                        [c for g in p.geoms for c in g.exterior.coords]) for p in parts]
    vectors = [unit_vectors(r) for r in rings]
    caps = [(v.mean(axis=0) / (np.linalg.norm(v.mean(axis=0)) or 1.0)) for v in vectors]
    radii = [np.linalg.norm(v - c, axis=1).max() for v, c in zip(vectors, caps)]
    reach = near_km / EARTH_KM  # a chord of the unit sphere
    growing = sorted(kept)
    while growing:
        j = growing.pop()
        tree = cKDTree(vectors[j])
        for i in range(len(parts)):
            if i in kept or np.linalg.norm(caps[i] - caps[j]) > radii[i] + radii[j] + reach:
                continue
            distance, _ = tree.query(vectors[i], distance_upper_bound=reach)
            if np.isfinite(distance).any():
                kept.add(i)
                growing.append(i)
    dropped = []
    for i in sorted(set(range(len(parts))) - kept, key=lambda i: -areas[i]):
        lon, lat = rings[i][:-1].mean(axis=0)
        lon = float(unwrap(lon, 0.0))
        dropped.append("{:.1f}{} {:.1f}{}, {} positions, {:.0f} km2".format(
            abs(lat), "N" if lat >= 0 else "S", abs(lon), "E" if lon >= 0 else "W",
            len(rings[i]), areas[i]))
    return [parts[i] for i in sorted(kept)], dropped, centre, (sum(areas[i] for i in kept), total)


def country_border(world, gazetteer, code, places, all_parts):
    """The kept parts of a country's land, its centre longitude and its name."""
    if not places:
        raise Refused("{}: no GeoNames place of 500 people or more has this country code"
                      .format(code))
    k = world.pick(places)
    if k is None:
        raise Refused("{}: no Natural Earth border holds its places".format(code))
    name, iso_n3, _ = world.countries[k]
    # A country too small for the 1:10m polygons (Vatican City, whose ring there has no
    # area, so Italy's hole for it is empty too), or one that Natural Earth counts as
    # part of another (Guadeloupe, within France), has its places inside the border of
    # the country around it: that border is the other country's, not this one's.
    west, east, south, north = world.boxes[k]
    near = (gazetteer.lats >= south) & (gazetteer.lats <= north)
    inside = np.flatnonzero(near)[holds(world.shape(k), gazetteer.lons[near], gazetteer.lats[near])]
    found, times = np.unique(gazetteer.codes[inside], return_counts=True)
    counts = dict(zip(found.tolist(), times.tolist()))
    owner = max(sorted(counts), key=counts.get) if counts else code
    if counts.get(owner, 0) > counts.get(code, 0):
        raise Refused("{}: its places lie inside Natural Earth's border of {} (ISO numeric {}), "
                      "which holds {} places of {} and {} of {}: the 1:10m map has no border of "
                      "{}'s own around them".format(code, name, iso_n3, counts[owner], owner,
                                                    counts.get(code, 0), code, code))
    parts = world.parts(k)
    say("  {}: {} places; border: {} (ISO numeric {}), {} polygons".format(
        code, len(places), name, iso_n3, len(parts)))
    kept, dropped, centre, (kept_km2, all_km2) = country_parts(parts, all_parts)
    if all_parts:
        say("  kept all {} polygons, {:.0f} km2 (--all-parts)".format(len(parts), all_km2))
    else:
        say("  kept {} of {} polygons, {:.0f} of {:.0f} km2: the main land, any part of {:.0%} "
            "of the land or more, and every part within {:.0f} km of a kept one".format(
                len(kept), len(parts), kept_km2, all_km2, LARGE_SHARE, NEAR_KM))
    for line in dropped:
        say("    dropped the part at", line)
    return kept, centre, name, iso_n3


def map_land(world, gazetteer, codes, all_parts, bbox=None):
    """The land of the map of these codes: (MultiPolygon in degrees, centre longitude,
    the towns of all codes, properties of the border file)."""
    places = {code: gazetteer.places(code) for code in codes}
    lands, names, numbers, centre = [], [], [], None
    for code in codes:
        kept, own_centre, name, iso_n3 = country_border(world, gazetteer, code, places[code],
                                                        all_parts)
        if centre is None:
            centre = own_centre
        lands += [shifted(p, -round((p.representative_point().x - centre) / 360.0)) for p in kept]
        names.append(name)
        numbers.append(iso_n3)
    # The union of the parts, which meet but do not overlap (countries that share a border,
    # a country's polygons on either side of 180): buffer(0) nodes all their edges at once,
    # where a cascade of pairwise unions redoes the large ones again and again.
    land, clip = MultiPolygon(lands).buffer(0), None
    if bbox is not None:
        west, south, east, north = bbox
        west = float(unwrap(west, centre))
        clip = (west, south, west + ((east - west) % 360.0 or 360.0), north)
        land = land.intersection(box(*clip))
        if land.is_empty:
            raise Refused("--bbox {}: holds none of the land of {}".format(
                ",".join("{:g}".format(v) for v in bbox), " ".join(codes)))
    land = MultiPolygon(polygons_of(land))
    west, _, east, _ = land.bounds
    if east > 180 or west < -180:
        say("  the land crosses 180 degrees: longitudes run on past it, {:.1f} to {:.1f}".format(
            west, east))
    towns = [dict(t, lon=float(unwrap(t["lon"], centre))) for code in codes for t in places[code]]
    if clip is not None:
        towns = [t for t in towns if clip[0] <= t["lon"] <= clip[2] and clip[1] <= t["lat"] <= clip[3]]
    properties = {"name": " + ".join(names), "iso_a2": "-".join(codes), "iso_n3": "-".join(numbers),
                  "source": "naturalearth-admin0-countries-10m",
                  "package": "{}@{}".format(*sources.ATLAS_PACKAGE[:2])}
    return land, towns, properties


def coast_tolerance(land):
    """How far off the coast a town may lie and still be the country's, in km: twice the
    mean distance between the border's positions (a 1:10m coast strays from the true
    coast by about that much), within the bounds COAST_KM."""
    lengths = []
    for polygon in land.geoms:
        for ring in [polygon.exterior] + list(polygon.interiors):
            c = np.asarray(ring.coords)
            d = np.diff(c, axis=0)
            k = np.cos(np.radians((c[1:, 1] + c[:-1, 1]) / 2))
            lengths.append(np.hypot(d[:, 0] * k, d[:, 1]))
    lengths = np.concatenate(lengths) if lengths else np.zeros(1)
    return min(max(2 * KM_PER_DEGREE * float(lengths.mean()), COAST_KM[0]), COAST_KM[1])


def largest(towns, count=5):
    """The names and populations of the most populous towns, as text."""
    return ", ".join("{} ({})".format(t["name"], t["pop"])
                     for t in sorted(towns, key=lambda t: (-t["pop"], int(t["id"])))[:count])


def move_inland(town, land, boundary):
    """The town off the coast put MOVE_INLAND_KM inside it, on the line from the town
    through its nearest point of the coast (through a corner, that line enters the land
    there too); None when the land there is too thin to hold it."""
    q = nearest_points(boundary, Point(town["lon"], town["lat"]))[0]
    k = math.cos(math.radians(q.y))  # a plane in km true to scale at the coast point
    ux, uy = (q.x - town["lon"]) * k, q.y - town["lat"]
    length = math.hypot(ux, uy)
    if length == 0:
        return None  # on the coast line itself, yet counted outside: no side to go to
    ux, uy = ux / length, uy / length
    depth = MOVE_INLAND_KM
    for _ in range(8):  # a thin spit or a narrow island: halve the depth, 2 m at the least
        lon = q.x + ux * depth / KM_PER_DEGREE / k
        lat = q.y + uy * depth / KM_PER_DEGREE
        if land.contains(Point(lon, lat)):
            return dict(town, lon=lon, lat=lat)
        depth /= 2
    return None


def towns_on_land(towns, land):
    """The towns of the land: one inside it stays where it is; one off its coast by at
    most the coast tolerance is moved just inside it, so that it stands on the land its
    cell shows; the others are dropped."""
    tolerance = coast_tolerance(land)
    lons, lats = place_arrays(towns)
    inside = vectorized.contains(land, lons, lats) if towns else np.zeros(0, dtype=bool)
    # Only a place within the tolerance of the land's box can be within it of the coast.
    west, south, east, north = land.bounds
    reach = tolerance / KM_PER_DEGREE
    across = reach / np.maximum(np.cos(np.radians(np.minimum(np.abs(lats) + reach, 89.9))), 1e-3)
    near = (~inside & (lats >= south - reach) & (lats <= north + reach)
            & (lons >= west - across) & (lons <= east + across))
    kept, moved, dropped = [], [], []
    boundary, prepared = land.boundary, prep(land)
    for t, is_in, is_near in zip(towns, inside, near):
        if is_in:
            kept.append(t)
            continue
        mended = None
        if is_near:
            q = nearest_points(boundary, Point(t["lon"], t["lat"]))[0]
            km = math.hypot((q.x - t["lon"]) * math.cos(math.radians(q.y)), q.y - t["lat"]) * KM_PER_DEGREE
            if km <= tolerance:
                mended = move_inland(t, prepared, boundary)
        if mended is None:
            dropped.append(t)
        else:
            kept.append(mended)
            moved.append(t)
    say("  {} inside the border".format(counted(int(inside.sum()), "town")))
    if moved:
        say("  {} off its coast by at most {:.1f} km (twice the mean spacing of its positions) "
            "moved {:g} km inside it; the largest: {}".format(
                counted(len(moved), "town"), tolerance, MOVE_INLAND_KM, largest(moved)))
    if dropped:
        say("  {} farther off dropped; the largest: {}".format(counted(len(dropped), "town"),
                                                               largest(dropped)))
    return kept
