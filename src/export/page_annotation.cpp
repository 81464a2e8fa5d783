#include "export/page_annotation.h"

#include <nlohmann/json.hpp>

namespace {

// The labels' look: near-black bold type with a white halo, a dark dot with
// a white ring, as the pictures name towns.
constexpr const char* labelStyle =
    R"css(.labels { position: absolute; top: 0; left: 0; pointer-events: none; }
.town { width: 0; height: 0; }
.town::before { content: ''; position: absolute; left: -4px; top: -4px; width: 8px; height: 8px;
                border-radius: 50%; background: #1a1a1a; box-shadow: 0 0 0 2px rgba(255, 255, 255, 0.85); }
.town span { position: absolute; white-space: nowrap; font: 700 14px sans-serif; color: #1a1a1a;
             text-shadow: 0 0 2px #fff, 0 0 2px #fff, 0 0 3px #fff, 0 0 4px #fff; }
.town.right span { left: 8px; top: 0; transform: translateY(-50%); }
.town.left span { right: 8px; top: 0; transform: translateY(-50%); }
.town.above span { left: 0; bottom: 8px; transform: translateX(-50%); }
.town.below span { left: 0; top: 8px; transform: translateX(-50%); }
)css";

// The functions of the labels, at the end of the page's module, where the
// renderer, the scene and the camera are.
constexpr const char* labelCode = R"js(
// The towns' names, largest first: each beside a dot at its town, in the
// first of four places that covers no label placed before and stays within
// the page. A town that land in front of it hides from the eye, further than
// its dot's radius reaches there, is not named: the land's depth comes from
// a pass of its own, at half the drawing size, read back after each draw.
const towns = JSON.parse(document.getElementById('relief-towns').textContent);
const labelLayer = new CSS2DRenderer();
labelLayer.domElement.className = 'labels';
document.body.appendChild(labelLayer.domElement);
const labels = [];      // a CSS2DObject per town, its name's box in userData
let depthPass = null;   // the render target and each mesh's depth material
const dotRadius = 4, gap = 8;  // CSS pixels, as the style has them

function annotate(meshes, sea, clip) {
  const depthOf = (mesh) => new THREE.MeshDepthMaterial({
    depthPacking: THREE.RGBADepthPacking, side: THREE.DoubleSide,
    clippingPlanes: mesh === sea ? [] : clip });
  depthPass = { target: new THREE.WebGLRenderTarget(1, 1),
                materials: meshes.map((mesh) => [mesh, depthOf(mesh)]) };
  const measure = document.createElement('canvas').getContext('2d');
  measure.font = '700 14px sans-serif';
  for (const town of towns) {
    const element = document.createElement('div');
    const name = document.createElement('span');
    name.textContent = town.name;
    element.append(name);
    const label = new CSS2DObject(element);
    label.position.fromArray(town.at);
    label.visible = false;
    label.userData = { width: Math.ceil(measure.measureText(town.name).width) + 4, height: 20 };
    scene.add(label);
    labels.push(label);
  }
}

// The land's depth over the drawing, at half its size: window depths 0 to 1.
function landDepths() {
  const size = renderer.getDrawingBufferSize(new THREE.Vector2());
  const width = Math.max(1, Math.round(size.x / 2)), height = Math.max(1, Math.round(size.y / 2));
  const { target, materials } = depthPass;
  target.setSize(width, height);
  const kept = materials.map(([mesh, depth]) => { const m = mesh.material; mesh.material = depth; return m; });
  const clearColour = renderer.getClearColor(new THREE.Color()), clearAlpha = renderer.getClearAlpha();
  renderer.setClearColor(0xffffff, 1);  // nothing drawn: as far as can be
  renderer.setRenderTarget(target);
  renderer.render(scene, camera);
  renderer.setRenderTarget(null);
  renderer.setClearColor(clearColour, clearAlpha);
  materials.forEach(([mesh], k) => { mesh.material = kept[k]; });
  const bytes = new Uint8Array(width * height * 4);
  renderer.readRenderTargetPixels(target, 0, 0, width, height, bytes);
  // three.js's RGBA depth packing, undone.
  const at = (x, y) => {
    const i = 4 * (Math.min(height - 1, Math.max(0, Math.floor(height - y * height))) * width +
                   Math.min(width - 1, Math.max(0, Math.floor(x * width))));
    return bytes[i] / 256 + bytes[i + 1] / 65536 + bytes[i + 2] / 16777216 + bytes[i + 3] / 4278190080;
  };
  return at;
}

// The distance along the view of a window depth.
function viewDepth(depth) {
  return (camera.near * camera.far) / (camera.far - depth * (camera.far - camera.near));
}

function updateAnnotation() {
  if (!depthPass) return;
  const depthAt = landDepths();
  const width = window.innerWidth, height = window.innerHeight;
  labelLayer.setSize(width, height);
  const perPixel = 2 * Math.tan(THREE.MathUtils.degToRad(camera.fov) / 2) / height;
  const title = document.querySelector('h1').getBoundingClientRect();
  const taken = [[title.left, title.top, title.right, title.bottom]];  // boxes no label covers
  const free = (box) => box[0] >= 0 && box[1] >= 0 && box[2] <= width && box[3] <= height &&
    taken.every((t) => box[2] <= t[0] || t[2] <= box[0] || box[3] <= t[1] || t[3] <= box[1]);
  for (const label of labels) {
    label.visible = false;
    const inView = label.position.clone().applyMatrix4(camera.matrixWorldInverse);
    const p = label.position.clone().project(camera);
    if (inView.z >= 0 || Math.abs(p.x) > 1 || Math.abs(p.y) > 1) continue;
    const x = (p.x + 1) / 2 * width, y = (1 - p.y) / 2 * height;
    // In sight: the land at the dot's middle or half-way to its rim no
    // nearer than the town by more than the dot's radius there.
    const depth = -inView.z, reach = depth * perPixel * dotRadius, r = dotRadius / 2;
    const seen = [[0, 0], [r, 0], [-r, 0], [0, r], [0, -r]].some(([dx, dy]) =>
      viewDepth(depthAt((x + dx) / width, (y + dy) / height)) >= depth - reach);
    const dot = [x - dotRadius - 2, y - dotRadius - 2, x + dotRadius + 2, y + dotRadius + 2];
    if (!seen || !free(dot)) continue;
    const { width: w, height: h } = label.userData;
    const places = [['right', [x + gap, y - h / 2, x + gap + w, y + h / 2]],
                    ['left', [x - gap - w, y - h / 2, x - gap, y + h / 2]],
                    ['above', [x - w / 2, y - gap - h, x + w / 2, y - gap]],
                    ['below', [x - w / 2, y + gap, x + w / 2, y + gap + h]]];
    const place = places.find(([, box]) => free(box));
    if (!place) continue;
    label.element.className = 'town ' + place[0];
    label.visible = true;
    taken.push(dot, place[1]);
  }
  labelLayer.render(scene, camera);
}
)js";

}  // namespace

PageAnnotation pageLabels(const std::vector<PageTown>& towns) {
  PageAnnotation page;
  if (towns.empty()) return page;
  nlohmann::json list = nlohmann::json::array();
  for (const PageTown& town : towns) list.push_back({{"name", town.name}, {"at", town.at}});
  // Inside a script element no "<" may stand, or "</script>" in a name would
  // end it: JSON writes it as an escape.
  std::string text;
  for (const char c : list.dump()) text += c == '<' ? std::string("\\u003c") : std::string(1, c);
  page.style = labelStyle;
  page.data = "<script id=\"relief-towns\" type=\"application/json\">" + text + "</script>\n";
  page.importLine =
      "import { CSS2DRenderer, CSS2DObject } from "
      "'three/addons/renderers/CSS2DRenderer.js';\n";
  page.shown = "  annotate(meshes, sea, clip);\n";
  page.drawn = " updateAnnotation();";
  page.code = labelCode;
  page.css2d = true;
  return page;
}
