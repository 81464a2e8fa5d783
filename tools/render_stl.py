"""Renders an STL file (such as relief-export stl writes) to a PNG picture with
Open3D's visualizer, seen from the south-west and above, for the README. Needs
an X server: run it as `xvfb-run -a python3 tools/render_stl.py IN.stl OUT.png`."""

import sys

import open3d as o3d


def main(stl, png, width=1280, height=800):
    mesh = o3d.io.read_triangle_mesh(stl)
    mesh.remove_duplicated_vertices()
    mesh.compute_vertex_normals()
    mesh.paint_uniform_color([0.72, 0.70, 0.66])
    view = o3d.visualization.Visualizer()
    view.create_window(width=width, height=height, visible=False)
    view.add_geometry(mesh)
    view.get_render_option().background_color = [1, 1, 1]
    control = view.get_view_control()
    control.set_front([-0.25, -0.6, 0.76])  # from the south-south-west, above
    control.set_up([0, 0, 1])
    control.set_zoom(0.5)
    view.poll_events()
    view.update_renderer()
    view.capture_screen_image(png, do_render=True)
    view.destroy_window()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
