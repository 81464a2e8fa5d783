#!/usr/bin/env python3
"""Renders a glb file of `relief-export glb` into a PNG with Open3D, which reads
the file itself: the vertex colours under Open3D's default light on flat
faces, both sides of every face, seen from the south and above, framed on the
file's bounding box (which it prints).

Open3D's legacy window draws through OpenGL, so without a display run it under
a virtual X server:

  xvfb-run -a /usr/bin/python3 tools/render_glb.py map.glb map.png [--size WxH]
"""

import argparse
import sys

import numpy
import open3d as o3d


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("glb")
    parser.add_argument("png")
    parser.add_argument("--size", default="1280x800", help="picture size, WIDTHxHEIGHT")
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.split("x"))

    mesh = o3d.io.read_triangle_mesh(args.glb)
    if not mesh.has_triangles():
        sys.exit(f"render_glb: no triangles read from {args.glb}")
    if not mesh.has_vertex_colors():
        sys.exit(f"render_glb: {args.glb} has no vertex colours")
    print(f"render_glb: {args.glb}: {len(mesh.triangles)} triangles, "
          f"{len(mesh.vertices)} vertices, with vertex colours")

    # The file has no normals: a reader makes the triangles' flat ones. Here
    # each triangle gets corners of its own, whose normals are then its own.
    box = mesh.get_axis_aligned_bounding_box()
    triangles = numpy.asarray(mesh.triangles)
    flat = o3d.geometry.TriangleMesh(
        o3d.utility.Vector3dVector(numpy.asarray(mesh.vertices)[triangles].reshape(-1, 3)),
        o3d.utility.Vector3iVector(numpy.arange(3 * len(triangles)).reshape(-1, 3)))
    flat.vertex_colors = o3d.utility.Vector3dVector(
        numpy.asarray(mesh.vertex_colors)[triangles].reshape(-1, 3))
    flat.compute_vertex_normals()
    mesh = flat
    print(f"render_glb: bounding box {list(box.min_bound)} to {list(box.max_bound)}")

    vis = o3d.visualization.Visualizer()
    if not vis.create_window(width=width, height=height, visible=False):
        sys.exit("render_glb: no OpenGL window (run it under xvfb-run -a)")
    vis.add_geometry(mesh)
    options = vis.get_render_option()
    options.mesh_show_back_face = True
    options.light_on = True
    options.background_color = [1.0, 1.0, 1.0]

    # Framed on the whole file, as "frame all" in a viewer frames it: its
    # middle, the map's, seen from the south (+z) and 50 degrees up.
    view = vis.get_view_control()
    view.set_lookat(list(box.get_center()))
    view.set_front([0.0, 0.77, 0.64])
    view.set_up([0.0, 0.64, -0.77])
    view.set_zoom(0.7)
    vis.poll_events()
    vis.update_renderer()
    vis.capture_screen_image(args.png, do_render=True)
    vis.destroy_window()
    print(f"render_glb: wrote {args.png}")


if __name__ == "__main__":
    main()
