"""End-to-end tests of `relief-export glb`: the Khronos glTF Validator finds
no error and no warning in the files of the shipped data, of the fixtures and
of towns 100 km high at the largest height scale; assimp reads each back with
the triangles written, land and sea apart; the bounding box is the sea quad's square, centred, no deeper
than the lowest land inside it; the key frames and the width reach the file;
bad invocations end with their line and status, and leave no file."""

import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import numpy

EXPORT = os.environ["RELIEF_EXPORT"]
VALIDATOR = os.environ["RELIEF_GLTF_VALIDATOR"]  # the npm package's folder
NODE = os.environ.get("RELIEF_NODE") or shutil.which("node")
DATA = os.environ["RELIEF_DATA"]
FIXTURES = os.environ["RELIEF_FIXTURES"]
HERE = os.path.dirname(os.path.abspath(__file__))
TIMEOUT = 600


def export(out, *args):
    return subprocess.run([EXPORT, "glb", out, *args], capture_output=True, text=True,
                          timeout=TIMEOUT)


class Export:
    """One run of the command, and the counts its progress lines give."""

    def __init__(self, out, *args):
        run = export(out, *args)
        if run.returncode != 0:
            raise AssertionError(f"relief-export glb {' '.join(args)}: status {run.returncode}\n"
                                 f"{run.stderr}")
        self.path = out
        self.arrays = int(re.search(r"mesh built: (\d+) triangles", run.stderr).group(1))
        written = re.search(r"(\d+) land and (\d+) sea triangles, (\d+) of zero area left out, "
                            r"(\d+) beyond the sea quad, (\d+) land vertices", run.stderr)
        self.land, self.sea, self.left_out, self.beyond, self.vertices = (
            int(g) for g in written.groups())


def validate(paths):
    """The validator's report of each file, one Node process for all."""
    run = subprocess.run([NODE, os.path.join(HERE, "gltf_validate.js"), VALIDATOR, *paths],
                         capture_output=True, text=True, timeout=TIMEOUT)
    if run.returncode != 0:
        raise AssertionError(f"the validator did not run: {run.stderr}")
    return [json.loads(line) for line in run.stdout.splitlines()]


def assimp_faces(path):
    """The faces of each mesh as `assimp info --raw` reads them, and the total."""
    run = subprocess.run(["assimp", "info", path, "--raw"], capture_output=True, text=True,
                         timeout=TIMEOUT)
    if run.returncode != 0:
        raise AssertionError(f"assimp info {path}: status {run.returncode}\n{run.stdout}")
    total = int(re.search(r"^Faces:\s+(\d+)$", run.stdout, re.M).group(1))
    meshes = [int(f) for f in re.findall(r"^\s+\d+ \(.*\): \[\d+ / \d+ / (\d+) \|", run.stdout,
                                          re.M)]
    return total, meshes


def read_glb(path):
    """Per primitive, the POSITION and COLOR_0 floats as arrays of vertices,
    and the JSON's bounds of POSITION."""
    with open(path, "rb") as f:
        data = f.read()
    json_length = struct.unpack_from("<I", data, 12)[0]
    gltf = json.loads(data[20:20 + json_length])
    bin_at = 20 + json_length + 8
    parts = []
    for primitive in gltf["meshes"][0]["primitives"]:
        part = {}
        for name in ("POSITION", "COLOR_0"):
            accessor = gltf["accessors"][primitive["attributes"][name]]
            view = gltf["bufferViews"][accessor["bufferView"]]
            part[name] = numpy.frombuffer(data, dtype="<f4", count=3 * accessor["count"],
                                          offset=bin_at + view["byteOffset"]).reshape(-1, 3)
            part[name + " bounds"] = (accessor["min"], accessor["max"])
        parts.append(part)
    return parts


def read_extras(path):
    """The asset's extras of a glb file, None when it has none."""
    with open(path, "rb") as f:
        data = f.read()
    json_length = struct.unpack_from("<I", data, 12)[0]
    return json.loads(data[20:20 + json_length])["asset"].get("extras")


# The strip's true ratio: cos(0.8) * 0.02 / 0.2 on the ground; its exaggeration
# at height scale 1: a map unit spans 0.2 / 0.8 rad north-south, a unit of
# height 20000 m of altitude.
STRIP_RATIO = numpy.cos(0.8) * 0.02 / 0.2
STRIP_EXAGGERATION = 6371008.8 * 0.2 / 0.8 / 20000


class ValidFiles(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="relief-glb-")
        out = lambda name: os.path.join(cls.folder, name)
        # The alps fixture's towns all 100 km high, the highest the reader takes,
        # raised 60 frames of Up to the largest height scale.
        high = os.path.join(cls.folder, "high")
        os.mkdir(high)
        with open(os.path.join(FIXTURES, "alps", "villes.csv")) as f:
            rows = f.read().splitlines()
        with open(os.path.join(high, "villes.csv"), "w") as f:
            f.write("\n".join([rows[0]] + [";".join(r.split(";")[:2] + ["1e5"] + r.split(";")[3:])
                                           for r in rows[1:]]) + "\n")
        shutil.copy(os.path.join(FIXTURES, "alps", "fra.geo.json"), high)
        # The shipped map as it starts, and raised (town greys far above 1, so
        # clamped) at the width of a 150 m table; the two fixtures with a border.
        cls.exports = {
            "shipped": Export(out("fr.glb"), "--data", DATA),
            "shipped raised": Export(out("fr-raised.glb"), "--data", DATA, "--up", "3", "--right",
                                     "5", "--width-m", "150"),
            "alps": Export(out("alps.glb"), "--data", os.path.join(FIXTURES, "alps")),
            "towns-2000": Export(out("towns.glb"), "--data", os.path.join(FIXTURES, "towns-2000"),
                                 "--down", "2", "--left", "1", "--width-m", "0.3"),
            "towns 100 km high": Export(out("high.glb"), "--data", high, "--up", "60"),
        }
        # A strip ten times as tall in latitude as wide in longitude.
        strip = os.path.join(cls.folder, "strip")
        os.mkdir(strip)
        with open(os.path.join(strip, "villes.csv"), "w") as f:
            f.write(rows[0] + "\n" + "".join(
                f"1;S{i}_{j};{200 + 50 * i + 30 * j};01;{0.10 + 0.005 * i};{0.70 + 0.02 * j};100;1\n"
                for i in range(5) for j in range(11)))
        cls.exports["strip"] = Export(out("strip.glb"), "--data", strip, "--width-m", "2")
        cls.exports["strip square"] = Export(out("strip-square.glb"), "--data", strip,
                                             "--width-m", "2", "--square")
        cls.reports = dict(zip(cls.exports, validate([e.path for e in cls.exports.values()])))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def test_the_validator_finds_no_error_and_no_warning(self):
        for name, report in self.reports.items():
            with self.subTest(name):
                issues = report["issues"]
                # What the validator still says, for the test log.
                print(f"validator on {name}: {issues['numErrors']} errors, {issues['numWarnings']} "
                      f"warnings, {issues['numInfos']} infos, {issues['numHints']} hints "
                      f"{sorted({m['code'] for m in issues['messages']})}", file=sys.stderr)
                first = issues["messages"][:5]
                self.assertEqual(issues["numErrors"], 0, first)
                self.assertEqual(issues["numWarnings"], 0, first)
                export = self.exports[name]
                self.assertEqual(report["info"]["totalTriangleCount"], export.land + export.sea)
                self.assertEqual(report["info"]["drawCallCount"], 2, "land and sea")

    def test_assimp_reads_the_triangles_written(self):
        for name, export in self.exports.items():
            with self.subTest(name):
                total, meshes = assimp_faces(export.path)
                print(f"assimp on {name}: {total} faces {meshes}; the arrays hold {export.arrays} "
                      f"triangles, {export.left_out} of zero area, {export.beyond} beyond the sea "
                      f"quad; {export.vertices} land vertices", file=sys.stderr)
                self.assertEqual(total, export.land + 4)
                self.assertEqual(meshes, [export.land, 4], "land, then the sea quad")
                self.assertLess(export.vertices, 3 * export.land, "vertices shared")

    def test_the_box_is_the_sea_quads_square_centred(self):
        for name, width in [("shipped", 1.0), ("shipped raised", 150.0), ("towns-2000", 0.3),
                            ("strip", 2.0), ("strip square", 2.0)]:
            with self.subTest(name):
                land, sea = read_glb(self.exports[name].path)
                (lo, hi), (sea_lo, sea_hi) = land["POSITION bounds"], sea["POSITION bounds"]
                extras = read_extras(self.exports[name].path)
                if name == "strip square":
                    self.assertIsNone(extras)
                    ew = ns = float(numpy.float32(width))  # the file's float
                else:
                    # The extras say the model's metres per map unit; the longer side keeps
                    # the width, the shorter the ground's share of it.
                    model, ground = extras["modelMetresPerMapUnit"], extras[
                        "groundMetresPerMapUnit"]
                    ew, ns = model["eastWest"], model["northSouth"]
                    self.assertEqual(model["up"], float(numpy.float32(width)))
                    self.assertEqual(max(ew, ns), model["up"])
                    self.assertAlmostEqual(ew / ns, ground["eastWest"] / ground["northSouth"],
                                           delta=1e-6)
                    # model metres per metre of altitude over model metres per metre across,
                    # the model's lengths in float
                    said = extras["verticalExaggeration"]
                    self.assertAlmostEqual(
                        said, model["up"] / ground["up"] / (ns / ground["northSouth"]),
                        delta=1e-6 * said)
                self.assertEqual(sea_lo, [-ew, 0.0, -ns])
                self.assertEqual(sea_hi, [ew, 0.0, ns])
                self.assertGreaterEqual(lo[0], -ew)
                self.assertGreaterEqual(lo[2], -ns)
                self.assertLessEqual(hi[0], ew)
                self.assertLessEqual(hi[2], ns)
                self.assertEqual(lo[1], float(land["POSITION"][:, 1].min()), "the lowest land")
                print(f"glb box of {name}: {lo} to {hi}", file=sys.stderr)

    def test_the_key_frames_and_the_width_reach_the_file(self):
        # Up 3 times: heights x 3.375; Right 5 times: greys x 7.59375; 150 m.
        plain, raised = read_glb(self.exports["shipped"].path), read_glb(
            self.exports["shipped raised"].path)
        for a, b in zip(plain, raised):
            self.assertEqual(a["POSITION"].shape, b["POSITION"].shape)
            p, q = a["POSITION"].astype(float), b["POSITION"].astype(float)
            numpy.testing.assert_allclose(q[:, 0], 150 * p[:, 0], rtol=1e-6, atol=1e-9)
            numpy.testing.assert_allclose(q[:, 2], 150 * p[:, 2], rtol=1e-6, atol=1e-9)
            numpy.testing.assert_allclose(q[:, 1], 150 * 3.375 * p[:, 1], rtol=1e-6, atol=1e-9)
        # Each cell's first vertex is its town, grey, the corners its tint; greys
        # grow, and so do the colours between a town and a corner.
        plain_greys = plain[0]["COLOR_0"][:, 0].astype(float)
        raised_greys = raised[0]["COLOR_0"][:, 0].astype(float)
        self.assertTrue(numpy.all(raised_greys >= plain_greys - 1e-6))
        self.assertGreater(raised_greys.mean(), plain_greys.mean())


    def test_a_tall_strip_comes_out_tall_by_its_ratio(self):
        extras = read_extras(self.exports["strip"].path)
        model = extras["modelMetresPerMapUnit"]
        self.assertAlmostEqual(model["eastWest"] / model["northSouth"], STRIP_RATIO, delta=1e-6)
        self.assertEqual(model["northSouth"], 2.0)
        self.assertAlmostEqual(extras["verticalExaggeration"], STRIP_EXAGGERATION, delta=1e-3)
        # The same vertices as the square's, x times the ratio, z and heights kept.
        true, square = read_glb(self.exports["strip"].path), read_glb(
            self.exports["strip square"].path)
        for a, b in zip(true, square):
            p, q = a["POSITION"].astype(float), b["POSITION"].astype(float)
            numpy.testing.assert_allclose(p[:, 0], STRIP_RATIO * q[:, 0], rtol=1e-6, atol=1e-9)
            numpy.testing.assert_array_equal(p[:, 1:], q[:, 1:])

    def test_square_writes_the_file_as_before(self):
        # The shipped map's file before the true ratio, made by the program then,
        # but for the colours of 23 points on the rim that a second cut made on
        # an edge the first cut had made, which were read from past the end of
        # the colours.
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "square.glb")
            self.assertEqual(export(out, "--data", DATA, "--square").returncode, 0)
            with open(out, "rb") as f:
                self.assertEqual(hashlib.sha256(f.read()).hexdigest(),
                                 "2699cc8329fb01d66145b25ac48ab5cbff7b2ad16bb424e8fe9dcbb3906334f1")


class BadInvocations(unittest.TestCase):

    def test_each_ends_with_its_line_and_status_and_leaves_no_file(self):
        folder = tempfile.mkdtemp(prefix="relief-glb-")
        self.addCleanup(shutil.rmtree, folder)
        out = os.path.join(folder, "map.glb")
        missing = os.path.join(folder, "none", "map.glb")
        cases = [
            # arguments, status, the start of standard error's last line
            ([], 2, "OUT.glb is required"),
            ([out, "--width-m", "0"], 2, "--width-m: not a width from 0.001 to 1e8 m: 0"),
            ([out, "--width-m", "nan"], 2, "--width-m: not a width from 0.001 to 1e8 m: nan"),
            ([out, "--width-m", "1e39"], 2, "--width-m: not a width from 0.001 to 1e8 m: 1e39"),
            ([out, "--width-m", "1e-45"], 2, "--width-m: not a width from 0.001 to 1e8 m: 1e-45"),
            ([out, "--width-m", "0x10"], 2, "--width-m: not a width from 0.001 to 1e8 m: 0x10"),
            ([missing, "--data", DATA], 1,
             f"{missing}: cannot be written: No such file or directory"),
        ]
        for args, status, line in cases:
            with self.subTest(args=args):
                run = subprocess.run([EXPORT, "glb", *args], capture_output=True, text=True,
                                     timeout=TIMEOUT)
                self.assertEqual(run.returncode, status, run.stderr)
                self.assertTrue(run.stderr.splitlines()[-1].startswith(line), run.stderr)
                self.assertEqual(os.listdir(folder), [])


if __name__ == "__main__":
    unittest.main()
