"""Synthetic data for benchmarks and tests: N towns on a made-up terrain of ridges and
hills inside a star-shaped border about as large as France, all drawn from one seeded
generator, so that the same seed gives the same bytes."""

import math
import random

from .data_files import border_position_count, colour_divisor
from .report import Refused, say

# The synthetic region: centred on France's middle, about as large.
SYNTH_CENTRE = (2.5, 46.5)      # degrees
SYNTH_RADIUS = 4.0              # degrees of latitude, about 445 km
SYNTH_VERTICES = 40
SYNTH_MARGIN = 0.002            # least distance in degrees between towns and the border line


class SyntheticLand:
    """A star-shaped border around SYNTH_CENTRE and a terrain of ridges and hills, all
    drawn from one seeded generator. Work is done in a local plane of degrees in which
    u = (lon - lon0) * cos(lat0) and v = lat - lat0, so shapes are not squashed."""

    def __init__(self, rng):
        self.lon0, self.lat0 = SYNTH_CENTRE
        self.kx = math.cos(math.radians(self.lat0))
        harmonics = [(rng.uniform(0.03, 0.12) / k, k, rng.uniform(0, 2 * math.pi))
                     for k in range(2, 6)]
        self.vertices = []
        for i in range(SYNTH_VERTICES):
            a = 2 * math.pi * i / SYNTH_VERTICES
            r = SYNTH_RADIUS * (1 + sum(amp * math.sin(k * a + ph) for amp, k, ph in harmonics)
                                + rng.uniform(-0.04, 0.04))
            self.vertices.append((r * math.cos(a), r * math.sin(a)))
        # Unit inward normals of the edges: a point is inside when it lies on the inner
        # side of the edge of its angular sector.
        self.edges = []
        for i in range(SYNTH_VERTICES):
            (x0, y0), (x1, y1) = self.vertices[i], self.vertices[(i + 1) % SYNTH_VERTICES]
            length = math.hypot(x1 - x0, y1 - y0)
            nx, ny = -(y1 - y0) / length, (x1 - x0) / length
            self.edges.append((nx, ny, nx * x0 + ny * y0))
        self.extent = max(max(abs(x), abs(y)) for x, y in self.vertices)

        # Ridges: long, narrow, high; hills: round, lower. (u, v, height, along, across, angle)
        self.bumps = []
        for count, hmin, hmax, along, across in ((2, 1800, 3200, (1.5, 2.8), (0.25, 0.5)),
                                                (6, 200, 900, (0.6, 1.5), (0.5, 1.2))):
            for _ in range(count):
                r, a = rng.uniform(0.2, 0.7) * SYNTH_RADIUS, rng.uniform(0, 2 * math.pi)
                self.bumps.append((r * math.cos(a), r * math.sin(a), rng.uniform(hmin, hmax),
                                   1 / rng.uniform(*along) ** 2, 1 / rng.uniform(*across) ** 2,
                                   rng.uniform(0, math.pi)))
        self.bumps = [(u, v, h, sa, sc, math.cos(t), math.sin(t))
                      for u, v, h, sa, sc, t in self.bumps]
        self.plain = rng.uniform(60, 160)
        self.waves = [(rng.uniform(0.5, 1.5), rng.uniform(0, 2 * math.pi),
                       rng.uniform(0.5, 1.5), rng.uniform(0, 2 * math.pi)) for _ in range(3)]

    def inland(self, u, v):
        """Distance in degrees from the point to the edge of its sector, negative outside."""
        a = math.atan2(v, u) % (2 * math.pi)
        nx, ny, c = self.edges[int(a / (2 * math.pi) * SYNTH_VERTICES) % SYNTH_VERTICES]
        return nx * u + ny * v - c

    def altitude(self, u, v, inland):
        z = self.plain
        for fu, pu, fv, pv in self.waves:
            z += 40 * math.sin(fu * u + pu) * math.sin(fv * v + pv)
        for bu, bv, h, sa, sc, ca, sn in self.bumps:
            du, dv = u - bu, v - bv
            p, q = du * ca + dv * sn, dv * ca - du * sn
            e = p * p * sa + q * q * sc
            if e < 30:
                z += h * math.exp(-e)
        # The land sinks toward the border, as a coast does.
        coast = min(1.0, inland / 0.6)
        return max(0.0, z * coast * (2 - coast))

    def area(self):
        """Area of the border polygon in the local plane (square degrees of latitude)."""
        n = len(self.vertices)
        return abs(sum(self.vertices[i][0] * self.vertices[(i + 1) % n][1]
                       - self.vertices[(i + 1) % n][0] * self.vertices[i][1] for i in range(n))) / 2

    def border_degrees(self, spacing):
        """The border as one closed ring in degrees, its edges cut into steps of at most
        `spacing`. Border positions as close together as the towns keep every town's
        Voronoi cell bounded by border cells, so none reaches far out over the sea."""
        ring = []
        n = len(self.vertices)
        for i in range(n):
            (x0, y0), (x1, y1) = self.vertices[i], self.vertices[(i + 1) % n]
            steps = max(1, math.ceil(math.hypot(x1 - x0, y1 - y0) / spacing))
            for k in range(steps):
                t = k / steps
                ring.append(self.to_degrees(x0 + t * (x1 - x0), y0 + t * (y1 - y0)))
        return [[ring + ring[:1]]]

    def to_degrees(self, u, v):
        return self.lon0 + u / self.kx, self.lat0 + v


def synthetic_towns(land, count, rng, margin):
    """`count` towns spread evenly over the land at least `margin` inside the border, a
    little thinner on high ground, with Pareto-distributed populations (a few big
    cities, many villages)."""
    towns = []
    e = land.extent
    uniform, random_ = rng.uniform, rng.random
    while len(towns) < count:
        u, v = uniform(-e, e), uniform(-e, e)
        inland = land.inland(u, v)
        if inland < margin:
            continue
        alt = land.altitude(u, v, inland)
        if random_() * 4000 < alt * 0.6:  # mountains hold fewer places
            continue
        if alt > 20:  # a little roughness off the flat coast
            alt = max(0.0, alt + rng.gauss(0, 15))
        pop = min(3_000_000, int(400 / (1 - random_()) ** (1 / 1.1)))
        lon, lat = land.to_degrees(u, v)
        n = len(towns) + 1
        sector = int(math.atan2(v, u) % (2 * math.pi) / (2 * math.pi) * 12) + 1
        towns.append({"id": str(n), "name": "Synthville {}".format(n), "dept": "S{:02d}".format(sector),
                      "alt": int(round(alt)), "lon": lon, "lat": lat, "pop": pop})
    return towns


def make_synthetic(count, seed):
    """The towns, divisor, border polygons and properties of a synthetic land."""
    if not 1 <= count <= 10_000_000:
        raise Refused("--towns must be between 1 and 10000000")
    rng = random.Random(seed)
    say("drawing a border and a terrain from seed", seed)
    land = SyntheticLand(rng)  # drawn first, so the land is the same for every town count
    spacing = math.sqrt(land.area() / count)  # mean distance between neighbouring towns
    say("placing {} towns, about {:.1f} km apart".format(count, spacing * 111.2))
    towns = synthetic_towns(land, count, rng, max(SYNTH_MARGIN, spacing / 3))
    divisor = colour_divisor(t["pop"] for t in towns)
    say("  population divisor {} (a hundredth of the median)".format(divisor))
    polygons = land.border_degrees(spacing)
    return towns, divisor, polygons, {"name": "Synthetic", "seed": seed}, \
        border_position_count(polygons)
