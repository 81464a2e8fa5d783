"""The command line of the generator: its modes, their options, and the one place where
a run's faults become one line each on standard error and an exit status."""

import argparse
import os
import re

from . import country as countrymod
from . import france, land, sources, synthetic, user_towns
from .check import check, read_input
from .data_files import BORDER_FILE, COAST_FILE, TOWNS_FILE, border_json, towns_table
from .folder import check_out, write_folder
from .plot import plot
from .report import Refused, complain, counted, say


def alpha2(code):
    """A country code in upper case; refused unless it is two letters."""
    if not re.fullmatch(r"[A-Za-z]{2}", code):
        raise Refused("{}: not an ISO 3166 alpha-2 code (two letters)".format(code))
    return code.upper()


def bbox(text):
    """--bbox W,S,E,N in degrees."""
    parts = text.split(",")
    try:
        values = [float(p) for p in parts]
    except ValueError:
        values = []
    if len(values) != 4 or not all(abs(v) <= 360 for v in values) or \
            not -90 <= values[1] < values[3] <= 90 or values[0] == values[2]:
        raise argparse.ArgumentTypeError(
            "{!r}: not a box W,S,E,N in degrees (S below N, W and E apart)".format(text))
    return tuple(values)


def default_out(codes):
    """The folder a map of these codes goes to by default: their codes in lower case."""
    return "-".join(code.lower() for code in codes)


def make_country(args):
    codes = [alpha2(c) for c in args.codes]
    if len(set(codes)) < len(codes):
        raise Refused("{}: a code given twice".format(" ".join(codes)))
    out = args.out or default_out(codes)
    check_out(out)
    gazetteer, world = sources.load_packages(args.tarballs)
    say("selecting the places and the border of", " ".join(codes))
    shape, towns, properties = land.map_land(world, gazetteer, codes,
                                             args.all_parts, args.bbox)
    contents, (written, added, figures) = countrymod.map_files(
        " ".join(codes), towns, shape, properties, fill=True, towns_only=args.towns_only)
    countrymod.report(figures, written)
    return out, contents, (), written, added, figures["border"]


def make_towns(args):
    out = args.out
    check_out(out)
    code = alpha2(args.country) if args.country is not None else None
    say("reading", args.file)
    towns = user_towns.user_towns(user_towns.decode_user_text(read_input(args.file), args.file),
                                  args.file)
    if code is None:
        kept, _, _ = countrymod.apart(towns, [], [])
        if len(kept) < len(towns):
            say("  {} dropped that the viewer would merge with another town".format(
                counted(len(towns) - len(kept), "town")))
        text = towns_table(kept, countrymod.colour_divisor(t["pop"] for t in kept))
        border = os.path.join(out, BORDER_FILE)
        countrymod.verify_table(args.file, text, border if os.path.exists(border) else None)
        say("  the border file is left as it is")
        return out, [(TOWNS_FILE, text.encode("utf-8"))], (), len(kept), 0, None
    gazetteer, world = sources.load_packages(args.tarballs)
    say("selecting the border of", code)
    shape, _, properties = land.map_land(world, gazetteer, [code], args.all_parts)
    contents, (written, added, figures) = countrymod.map_files(
        code, towns, shape, properties, fill=False)
    countrymod.report(figures, written)
    return out, contents, (), written, added, figures["border"]


def make_real(args):
    check_out(args.out)
    towns, divisor, polygons, properties, positions = france.make_real(args.resolution, args.tarballs)
    contents = [(TOWNS_FILE, towns_table(towns, divisor).encode("utf-8")),
                (BORDER_FILE, (border_json(polygons, properties) + "\n").encode("utf-8"))]
    return args.out, contents, (COAST_FILE,), len(towns), 0, positions


def make_synthetic(args):
    check_out(args.out)
    towns, divisor, polygons, properties, positions = synthetic.make_synthetic(args.towns, args.seed)
    contents = [(TOWNS_FILE, towns_table(towns, divisor).encode("utf-8")),
                (BORDER_FILE, (border_json(polygons, properties) + "\n").encode("utf-8"))]
    return args.out, contents, (COAST_FILE,), len(towns), 0, positions


def parser():
    top = argparse.ArgumentParser(prog="make_data.py", description=(
        "Writes the viewer's two data files, villes.csv (towns) and fra.geo.json (border)."))
    sub = top.add_subparsers(dest="mode", required=True)
    real = sub.add_parser("real", help="France from GeoNames and Natural Earth (the shipped data/)")
    real.add_argument("--out", required=True, help="output folder (data/ holds the shipped one)")
    real.add_argument("--resolution", default="10m", choices=("10m", "50m", "110m"),
                      help="Natural Earth scale of the border (default: 10m)")
    real.add_argument("--tarballs", help="folder of already downloaded package tarballs")
    country = sub.add_parser("country", help="one or more countries from GeoNames and Natural Earth")
    country.add_argument("codes", nargs="+", metavar="CODE",
                         help="ISO 3166 alpha-2 codes, such as IT, CL, JP or US")
    country.add_argument("--out", help="output folder (default: the codes in lower case, "
                                       "such as gr or gr-it-al-mk, in the working folder)")
    country.add_argument("--bbox", type=bbox, metavar="W,S,E,N",
                         help="keep only the land and the towns inside this box (degrees)")
    country.add_argument("--all-parts", "--keep-all", action="store_true", dest="all_parts",
                         help="keep the parts far from the main land too")
    country.add_argument("--towns-only", action="store_true",
                         help="no land sites: the table holds the towns alone")
    country.add_argument("--tarballs", help="folder of already downloaded package tarballs")
    towns = sub.add_parser("towns", help="a town list of your own, as CSV")
    towns.add_argument("file", help="CSV with name, latitude, longitude [, altitude, population]")
    towns.add_argument("--out", required=True, help="output folder")
    towns.add_argument("--country", help="also write the border of this country (alpha-2)")
    towns.add_argument("--all-parts", "--keep-all", action="store_true", dest="all_parts",
                       help="with --country: keep the parts far from the main land too")
    towns.add_argument("--tarballs", help="folder of already downloaded package tarballs")
    synth = sub.add_parser("synthetic", help="N towns on a made-up land")
    synth.add_argument("--towns", type=int, default=100000)
    synth.add_argument("--seed", type=int, default=1)
    synth.add_argument("--out", required=True)
    chk = sub.add_parser("check", help="read a folder's files as the viewer does")
    chk.add_argument("--dir", default="data")
    plt = sub.add_parser("plot", help="draw a folder's towns and border into a PNG")
    plt.add_argument("--dir", default="data")
    plt.add_argument("--png", required=True)
    plt.add_argument("--width", type=int, default=1000)
    return top


MAKERS = {"real": make_real, "country": make_country, "towns": make_towns,
          "synthetic": make_synthetic}


def run(args):
    """Does what the command line asks; returns the exit status."""
    if args.mode == "check":
        towns, positions = check(args.dir)
        say("read {} rows and {} border positions".format(towns, positions))
        return 0
    if args.mode == "plot":
        plot(args.dir, args.png, args.width)
        return 0
    out, contents, remove, towns, added, positions = MAKERS[args.mode](args)
    write_folder(out, contents, remove)
    for name, _ in contents:
        say("wrote", os.path.join(out, name))
    say("wrote {} and {} border positions{}".format(
        counted(towns, "town"), "no" if positions is None else positions,
        ", {} land sites added".format(added) if added else ""))
    return 0


def main(argv=None):
    args = parser().parse_args(argv)  # a usage error ends here with status 2
    try:
        return run(args)
    except Refused as e:
        complain(e.lines)
    except OSError as e:  # one that no step above put into words of its own
        complain(["{}: {}".format(e.filename, e.strerror) if e.filename else str(e)])
    except MemoryError:
        complain(["out of memory"])
    return 1
