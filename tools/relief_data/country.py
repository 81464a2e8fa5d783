"""A map of one or more countries: the towns of their land, the land sites and sea sites
around them (sites.py), the two files and the real coast beside them, measured and read
back with the viewer's rules before anything is written."""

import math

import numpy as np
from shapely.geometry import MultiPolygon, Polygon

from . import land as landmod
from . import sites as sitesmod
from .data_files import (BORDER_FILE, COAST_FILE, RADIAN_DECIMALS, SITE_DECIMALS, TOWNS_FILE,
                         border_json, colour_divisor, format_numbers, ring_texts, towns_table)
from .measure import measure
from .report import Refused, counted, say
from .viewer_numbers import float_column
from .viewer_rules import (RADIANS_PER_DEGREE, ViewerFault, box_fault, read_border, read_towns,
                           viewer_square)

FEW_TOWNS = 100           # fewer towns than this in the source make a coarse relief
DRAWN_TARGET = 0.9        # the share of the land that should be drawn as land
NO_POPULATION = 100       # every town's population when none is known: mid grey


def fill_populations(towns):
    """The towns with each population of 0 (GeoNames has none for it) replaced by the
    median of the known ones, how many were filled, that median, and the colour divisor
    taken from the known populations alone. With none known, every town counts
    NO_POPULATION (mid grey)."""
    known = sorted(t["pop"] for t in towns if t["pop"] > 0)
    fallback = known[(len(known) - 1) // 2] if known else NO_POPULATION
    filled = [dict(t, pop=fallback) if t["pop"] == 0 else t for t in towns]
    return filled, len(towns) - len(known), fallback, colour_divisor(known or [NO_POPULATION])


def held(values, decimals, degrees):
    """The coordinates as the viewer will hold them, in radians: the texts written with
    `decimals`, read back as floats (and degrees turned into radians, as it turns them)."""
    values, _ = float_column(format_numbers(values, decimals))
    return (values * RADIANS_PER_DEGREE).astype(np.float32).astype(np.float64) if degrees else values


def apart(towns, land_sites, rings):
    """The sites without those the viewer would merge with an earlier one (equal in its
    square): towns first, then land sites, then sea sites, each kept where it comes first."""
    rows = towns + land_sites
    sea = np.array([p for ring in rings for p in ring], dtype=np.float64).reshape(-1, 2)
    square = viewer_square(np.column_stack([np.concatenate((
        held([math.radians(t[axis]) for t in rows], RADIAN_DECIMALS, False),
        held(sea[:, k].tolist(), SITE_DECIMALS, True))) for k, axis in enumerate(("lon", "lat"))]))
    _, first = np.unique(square, axis=0, return_index=True)
    keep = np.zeros(len(square), dtype=bool)
    keep[first] = True
    kept_towns = [t for t, k in zip(towns, keep) if k]
    kept_land = [t for t, k in zip(land_sites, keep[len(towns):]) if k]
    at, kept_rings = len(rows), []
    for ring in rings:
        kept_rings.append([p for p, k in zip(ring, keep[at:at + len(ring)]) if k])
        at += len(ring)
    return kept_towns, kept_land, kept_rings


def ring_holds(ring):
    """Whether a ring of the land is read back from the coast file as the ring it is: after
    rounding it has at least four positions, its first one only at its two ends (a reader
    takes a ring to end where its first position comes back; ring_texts starts it at one
    it passes once, if there is one)."""
    texts = ring_texts(ring)
    return len(texts) >= 4 and texts[0] not in texts[1:-1]


def coast_land(land):
    """The land without the rings that the coast file cannot hold (an islet or a lake
    within a ten-thousandth of a degree); an outer ring takes its holes with it."""
    polygons = []
    for polygon in land.geoms:
        if ring_holds(polygon.exterior.coords):
            holes = [h for h in polygon.interiors if ring_holds(h.coords)]
            polygons.append(polygon if len(holes) == len(polygon.interiors) else
                            Polygon(polygon.exterior, holes))
    return MultiPolygon(polygons)


def map_files(code_text, towns, land, properties, fill=True, towns_only=False):
    """The contents of the folder ((name, bytes) pairs) for the towns (dicts in degrees,
    on the land's side of 180) on the land (a MultiPolygon in degrees), and (the towns
    written, the land sites, the figures of measure.measure). Refused when the viewer would
    refuse the folder."""
    land = coast_land(land)
    if land.is_empty:
        raise Refused("{}: the land is smaller than a ten-thousandth of a degree: nothing "
                      "written".format(code_text))
    towns = landmod.towns_on_land(towns, land)
    if not towns:
        raise Refused("{}: no town stands on the land: nothing written".format(code_text))
    if fill:
        towns, filled, fallback, divisor = fill_populations(towns)
        if filled:
            say("  {} of {} have no population in GeoNames (0): each counts {}, the median of "
                "the others".format(filled, counted(len(towns), "town"), fallback))
    else:
        divisor = colour_divisor(t["pop"] for t in towns)
    low = sum(t["alt"] < sitesmod.LEAST_ALTITUDE for t in towns)
    if low:
        # The viewer draws a cell as land when its site stands above the sea: a town at
        # or below sea level (a polder, or a coast that the elevation model puts at 0)
        # would be drawn as sea.
        towns = [dict(t, alt=max(t["alt"], sitesmod.LEAST_ALTITUDE)) for t in towns]
        say("  {} at or below sea level in GeoNames written at {} m, so that {} cells stand "
            "as land".format(counted(low, "town"), sitesmod.LEAST_ALTITUDE,
                             "its" if low == 1 else "their"))
    land_sites, rings, filled = sitesmod.map_sites(land, towns, not towns_only)
    kept_towns, land_sites, rings = apart(towns, land_sites, rings)
    if len(kept_towns) < len(towns):
        say("  {} dropped that the viewer would merge with another site".format(
            counted(len(towns) - len(kept_towns), "town")))
    towns = kept_towns
    # The box's corners and every ring of fewer than three sites make the first ring.
    first = rings[0] + [p for ring in rings[1:] if len(ring) < 3 for p in ring]
    polygons = [[first]] + [[ring] for ring in rings[1:] if len(ring) >= 3]
    say("  {} ({} of them across land no town reaches) and {} sea sites along {} of coast "
        "and across the sea".format(counted(len(land_sites), "land site"), filled,
                                    sum(len(r) for r in rings), counted(len(rings) - 2, "ring")))
    say("  {}, population divisor {} (a hundredth of the median{})".format(
        counted(len(towns), "town"), divisor, " of the known populations" if fill else ""))
    coast = [[np.asarray(ring.coords) for ring in [polygon.exterior] + list(polygon.interiors)]
             for polygon in land.geoms]
    texts = {TOWNS_FILE: towns_table(towns + land_sites, divisor),
             BORDER_FILE: border_json(polygons, properties, SITE_DECIMALS) + "\n",
             COAST_FILE: border_json(coast, properties) + "\n"}
    figures = verify(code_text, texts)
    return [(name, text.encode("utf-8")) for name, text in texts.items()], \
        (len(towns), len(land_sites), figures)


def verify(code_text, texts):
    """The files read back with the viewer's rules and measured: refused (nothing written)
    where the viewer would refuse them or a town's cell would reach outside the map."""
    try:
        rows = read_towns(texts[TOWNS_FILE])
        border = read_border(texts[BORDER_FILE])
        coast = read_border(texts[COAST_FILE])
    except ViewerFault as fault:
        raise Refused("{}: the viewer would refuse what would be written ({}): nothing written"
                      .format(code_text, fault))
    fault = box_fault(np.array([(r[1], r[2]) for r in rows] + border))
    if fault:
        raise Refused("{}: the viewer would refuse what would be written ({}): nothing written"
                      .format(code_text, fault))
    figures = measure(rows, border, coast)
    if figures["beyond"]:
        raise Refused("{}: the cells of {} would reach outside the map: nothing written".format(
            code_text, counted(len(figures["beyond"]), "town")))
    figures["rows"], figures["border"] = len(rows), len(border)
    return figures


def report(figures, towns):
    """The summary lines of what the viewer will draw."""
    drawn = figures["land_drawn"]
    say("  land drawn: {:.3f} of the land's area stands above the sea; land shown: {:.3f} is "
        "nearest to a town or land site".format(drawn, figures["land_shown"]))
    say("  sea drawn as land: {:.3f} of the land's area".format(figures["sea_drawn"]))
    small = [share for _, _, share in figures["islands"] if share < 0.5]
    say("  islands that hold a town: {}, drawn with less than half their area: {}".format(
        len(figures["islands"]), len(small)))
    if drawn < DRAWN_TARGET:
        say("  less than {:g} drawn: the relief will be coarse".format(DRAWN_TARGET))
    if towns < FEW_TOWNS:
        say("  only {}: the relief will be coarse".format(counted(towns, "town")))


def verify_table(source, text, border_path):
    """A town table written beside the folder's border (or none) read back with the
    viewer's rules: refused when the viewer would refuse the folder it makes."""
    from .check import read_text
    try:
        rows = read_towns(text)
        border = read_border(read_text(border_path)) if border_path else []
    except (ViewerFault, Refused) as fault:
        raise Refused("{}: the viewer would refuse the folder ({}): nothing written".format(
            source, fault))
    fault = box_fault(np.array([(r[1], r[2]) for r in rows] + border).reshape(-1, 2))
    if fault:
        raise Refused("{}: the viewer would refuse the folder ({}): nothing written".format(
            source, fault))
