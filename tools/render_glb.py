#!/usr/bin/env python3
"""Renders a glb file of `relief-export glb` into a PNG with Open3D, which reads
the file itself: the vertex colours under Open3D's default light, both sides of
every face, seen from the south and above as the viewer starts.

Open3D's legacy window draws through OpenGL, so without a display run it under
a virtual X server:

  xvfb-run -a /usr/bin/python3 tools/render_glb.py map.glb map.png [--width-m M]

--width-m is the width the file was exported at (the map's square then spans
x 0..M and z -M..0); the view is framed on that square.
"""

import argparse
import sys

import open3d as o3d


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("glb")
    parser.add_argument("png")
    parser.add_argument("--width-m", type=float, default=1.0)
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

    vis = o3d.visualization.Visualizer()
    if not vis.create_window(width=width, height=height, visible=False):
        sys.exit("render_glb: no OpenGL window (run it under xvfb-run -a)")
    vis.add_geometry(mesh)
    options = vis.get_render_option()
    options.mesh_show_back_face = True
    options.light_on = True
    options.background_color = [1.0, 1.0, 1.0]

    # Just south of the centre of the map's square, where the shipped land
    # lies, seen from the south (+z) and 50 degrees up.
    m = args.width_m
    view = vis.get_view_control()
    view.set_lookat([0.5 * m, 0.0, -0.45 * m])
    view.set_front([0.0, 0.77, 0.64])
    view.set_up([0.0, 0.64, -0.77])
    view.set_zoom(0.058)
    vis.poll_events()
    vis.update_renderer()
    vis.capture_screen_image(args.png, do_render=True)
    vis.destroy_window()
    print(f"render_glb: wrote {args.png}")


if __name__ == "__main__":
    main()
