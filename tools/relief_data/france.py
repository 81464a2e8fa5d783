"""The shipped data: the towns of metropolitan France and Corsica from GeoNames and the
border of France from Natural Earth, written as the two files of data/ (the `real` mode).
Its border is Natural Earth's own line, so the positions are the coast itself."""

from shapely.geometry import MultiPoint, Point

from . import sources
from .data_files import border_position_count, colour_divisor, ring_texts
from .report import Refused, counted, say

FRANCE_ISO_NUMERIC = "250"
# Metropolitan France and Corsica, in degrees: (lon min, lon max, lat min, lat max).
# Overseas departments lie far outside it (Caribbean, Guiana, Indian Ocean).
METRO_BOX = (-5.5, 10.0, 41.0, 51.5)
# GeoNames admin1 codes of the thirteen metropolitan regions (94 is Corsica).
METRO_REGIONS = frozenset("11 24 27 28 32 44 52 53 75 76 84 93 94".split())
HULL_MARGIN = 1e-6  # degrees: a town this near the hull of the border counts as on it


def in_box(lon, lat, box=METRO_BOX):
    return box[0] <= lon <= box[1] and box[2] <= lat <= box[3]


def geonames_towns(gazetteer):
    """Towns of metropolitan France and Corsica from the cities500 table, as town dicts
    (the department field holds the admin2 code)."""
    towns = []
    for cols in gazetteer.rows("FR"):
        t = sources.geonames_place(cols, sources.COL_ADMIN2)
        if cols[sources.COL_ADMIN1] in METRO_REGIONS and in_box(t["lon"], t["lat"]):
            towns.append(t)
    return towns


def metropolitan_polygons(polygons, box=METRO_BOX):
    """The polygons whose outer ring lies wholly inside the box."""
    return [p for p in polygons if all(in_box(lon, lat, box) for lon, lat in p[0])]


def france(countries):
    """The metropolitan polygons of France (lists of rings of (lon, lat) in degrees)."""
    for _, iso_n3, polygons in countries:
        if iso_n3 == FRANCE_ISO_NUMERIC:
            polygons = [[[tuple(p) for p in ring.tolist()] for ring in polygon] for polygon in polygons]
            kept = metropolitan_polygons(polygons)
            say("  {} polygons, {} kept (mainland and islands near it; overseas dropped)".format(
                len(polygons), len(kept)))
            return kept
    raise Refused("no France (id {}) in the topology".format(FRANCE_ISO_NUMERIC))


def make_real(resolution, tarballs):
    """The towns (dicts), divisor, border polygons and properties of the shipped data."""
    gazetteer, world = sources.load_packages(tarballs, resolution)
    say("decoding the {} border of France".format(resolution))
    kept = france(world.countries)
    say("selecting towns of metropolitan France and Corsica")
    towns = sorted(geonames_towns(gazetteer), key=lambda t: int(t["id"]))
    # The Voronoi cell of a site on the outer hull of all sites is unbounded; for a town
    # it would rise as a spike to the edge of the map instead of sinking with the
    # border's cells.
    hull = MultiPoint([(float(x), float(y)) for polygon in kept
                       for x, y in ring_texts(polygon[0])]).convex_hull
    inside = [hull.contains(Point(t["lon"], t["lat"]))
              and hull.exterior.distance(Point(t["lon"], t["lat"])) > HULL_MARGIN for t in towns]
    outside = [t for t, keep in zip(towns, inside) if not keep]
    if outside:
        say("  dropping {} beyond the border's convex hull: {}".format(
            counted(len(outside), "town"), ", ".join(t["name"] for t in outside)))
        towns = [t for t, keep in zip(towns, inside) if keep]
    divisor = colour_divisor(t["pop"] for t in towns)
    say("  {} towns, population divisor {} (a hundredth of the median)".format(len(towns), divisor))
    properties = {"name": "France", "iso_n3": FRANCE_ISO_NUMERIC,
                  "source": "naturalearth-admin0-countries-" + resolution,
                  "package": "{}@{}".format(*sources.ATLAS_PACKAGE[:2])}
    return towns, divisor, kept, properties, border_position_count(kept)
