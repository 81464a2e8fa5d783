/*
 * Builds the style, data and script that put town names and a legend over the map of an exported
 * page. pageAnnotation picks the text blocks for what it is given, sets the values beside them as
 * JSON, and returns the pieces for the page to splice in. In the browser, annotate sets the parts
 * up once; updateAnnotation, run after a draw, reads the land's depth back and hands it to the
 * parts in turn, with a list of taken boxes that starts with the title's. A part adds the boxes it
 * fills to that list, so what is placed earlier wins the room.
 */
#include "export/page_annotation.h"

#include <nlohmann/json.hpp>

namespace {

// What both parts share: the land's depth after each draw, and the order in
// which they go over the map.
constexpr const char* depthCode = R"js(
// The text over the map, placed again after each draw. The land's depth
// comes from a pass of its own at half the drawing size, read back: the
// land alone, clipped as drawn (the sea hides nothing that stands above it).
let depthPass = null;

function annotate(meshes, sea, clip) {
  depthPass = { target: new THREE.WebGLRenderTarget(1, 1), sea,
                material: new THREE.MeshDepthMaterial({ depthPacking: THREE.RGBADepthPacking,
                                                        side: THREE.DoubleSide, clippingPlanes: clip }) };
  for (const part of annotations) part.setUp();
}

// The land's window depth, 0 to 1 (1 where no land is), at a place of the
// page given in shares of its width and height from its top left corner.
function landDepths() {
  const size = renderer.getDrawingBufferSize(new THREE.Vector2());
  const width = Math.max(1, Math.round(size.x / 2)), height = Math.max(1, Math.round(size.y / 2));
  const { target, sea, material } = depthPass;
  target.setSize(width, height);
  const clearColour = renderer.getClearColor(new THREE.Color()), clearAlpha = renderer.getClearAlpha();
  renderer.setClearColor(0xffffff, 1);  // no land: as far as can be
  sea.visible = false;
  scene.overrideMaterial = material;
  renderer.setRenderTarget(target);
  renderer.render(scene, camera);
  renderer.setRenderTarget(null);
  scene.overrideMaterial = null;
  sea.visible = true;
  renderer.setClearColor(clearColour, clearAlpha);
  const bytes = new Uint8Array(width * height * 4);
  renderer.readRenderTargetPixels(target, 0, 0, width, height, bytes);
  // three.js's RGBA depth packing, undone.
  return (x, y) => {
    const i = 4 * (Math.min(height - 1, Math.max(0, Math.floor(height - y * height))) * width +
                   Math.min(width - 1, Math.max(0, Math.floor(x * width))));
    return bytes[i] / 256 + bytes[i + 1] / 65536 + bytes[i + 2] / 16777216 + bytes[i + 3] / 4278190080;
  };
}

// The distance along the view of a window depth.
function viewDepth(depth) {
  return (camera.near * camera.far) / (camera.far - depth * (camera.far - camera.near));
}

// Whether a box [left, top, right, bottom] lies within the page and clear of `taken`.
function free(box, taken) {
  return box[0] >= 0 && box[1] >= 0 && box[2] <= window.innerWidth && box[3] <= window.innerHeight &&
    taken.every((t) => box[2] <= t[0] || t[2] <= box[0] || box[3] <= t[1] || t[3] <= box[1]);
}

function updateAnnotation() {
  if (!depthPass) return;
  const depthAt = landDepths();
  const title = document.querySelector('h1').getBoundingClientRect();
  const taken = [[title.left, title.top, title.right, title.bottom]];  // boxes no text covers
  for (const part of annotations) part.update(depthAt, taken);
}
)js";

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

// Takes the towns in the list's own order, with no sorting here, so an early town keeps its place
// and a later one gives way. A town behind the camera (inView.z of 0 or more) is skipped, since
// its projection would come out mirrored on the page. perPixel times the depth is the size of one
// pixel at the town: with a fov of 60 degrees and a window 1000 high, a town 2000 away has about
// 2.3 to the pixel, so land may be about 9.2 nearer before it hides a sample. One clear sample of
// the five is enough.
constexpr const char* labelCode = R"js(
// The towns' names, largest first: each beside a dot at its town, in the
// first of four places that covers nothing placed before and stays within
// the page. A town that land in front of it hides from the eye, further than
// its dot's radius reaches there, or that stands below the sea, is not named.
const towns = JSON.parse(document.getElementById('relief-towns').textContent);
const labelLayer = new CSS2DRenderer();
labelLayer.domElement.className = 'labels';
document.body.appendChild(labelLayer.domElement);
const labels = [];  // a CSS2DObject per town, its name's size in userData
const dotRadius = 4, gap = 8;  // CSS pixels, as the style has them

const labelsPart = {
  setUp() {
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
  },

  update(depthAt, taken) {
    const width = window.innerWidth, height = window.innerHeight;
    labelLayer.setSize(width, height);
    const perPixel = 2 * Math.tan(THREE.MathUtils.degToRad(camera.fov) / 2) / height;
    for (const label of labels) {
      label.visible = false;
      const inView = label.position.clone().applyMatrix4(camera.matrixWorldInverse);
      const p = label.position.clone().project(camera);
      if (label.position.y < 0 || inView.z >= 0 || Math.abs(p.x) > 1 || Math.abs(p.y) > 1) continue;
      const x = (p.x + 1) / 2 * width, y = (1 - p.y) / 2 * height;
      // In sight: the land at the dot's middle or half-way to its rim no
      // nearer than the town by more than the dot's radius there.
      const depth = -inView.z, reach = depth * perPixel * dotRadius, r = dotRadius / 2;
      const seen = [[0, 0], [r, 0], [-r, 0], [0, r], [0, -r]].some(([dx, dy]) =>
        viewDepth(depthAt((x + dx) / width, (y + dy) / height)) >= depth - reach);
      const dot = [x - dotRadius - 2, y - dotRadius - 2, x + dotRadius + 2, y + dotRadius + 2];
      if (!seen || !free(dot, taken)) continue;
      const { width: w, height: h } = label.userData;
      const places = [['right', [x + gap, y - h / 2, x + gap + w, y + h / 2]],
                      ['left', [x - gap - w, y - h / 2, x - gap, y + h / 2]],
                      ['above', [x - w / 2, y - gap - h, x + w / 2, y - gap]],
                      ['below', [x - w / 2, y + gap, x + w / 2, y + gap + h]]];
      const place = places.find(([, box]) => free(box, taken));
      if (!place) continue;
      label.element.className = 'town ' + place[0];
      label.visible = true;
      taken.push(dot, place[1]);
    }
    labelLayer.render(scene, camera);
  },
};
)js";

// The legend's look: panels of light paper, as the pictures have them.
constexpr const char* legendStyle =
    R"css(h1 { margin: 12px; padding: 4px 10px; border-radius: 6px; color: #1a1a1a;
     background: rgba(250, 249, 245, 0.85); }
.panel { position: absolute; left: 0; top: 0; padding: 6px 10px; border-radius: 6px; pointer-events: none;
         background: rgba(250, 249, 245, 0.85); color: #1a1a1a; font: 600 12px sans-serif; }
.panel .row { display: flex; align-items: center; gap: 10px; }
.panel .north { width: 26px; text-align: center; font-size: 11px; }
.panel .north svg { display: block; width: 26px; height: 30px; }
.panel .ruler { position: relative; height: 6px; border: 1.5px solid #1a1a1a; background: #fff; }
.panel .ruler i { position: absolute; left: 0; top: 0; bottom: 0; width: 50%; background: #1a1a1a; }
.panel .ticks { position: relative; height: 15px; font-size: 11px; white-space: nowrap; }
.panel .ticks span { position: absolute; top: 1px; transform: translateX(-50%); }
.panel .bar { width: 170px; }
.panel .line { margin-top: 3px; }
.panel .small { margin-top: 2px; font: 500 10px sans-serif; color: #5a5a5a; }
.panel .key { display: flex; gap: 8px; margin-top: 3px; }
.panel .ramp { width: 150px; height: 10px; }
.panel .sea { width: 24px; height: 10px; }
)css";

// Land under a corner is counted at points 8 pixels apart where depthAt is below 1; bare
// background is exactly 1, as four bytes of 255 add up to 1 with the weights in landDepths.
// Corners are tried bottom left, bottom right, top right, and a later one needs strictly less land
// to win, so a tie keeps the earlier. placed is a copy of taken that grows with each panel set,
// which keeps the key off the scale. The chosen box stays in the panel's data attribute because
// taken starts anew at each draw, also when no layout is done.
constexpr const char* legendCode = R"js(
// The legend: the title above (the page's heading), a panel of the scale
// bar and the north arrow, both measured after each draw at the map's middle
// for the view, with the vertical exaggeration and the sources, and a panel
// of the colour key. Each panel goes to the corner of the page that covers
// the least land when the page opens and when it is resized, not as the map
// turns.
const legendData = JSON.parse(document.getElementById('relief-legend').textContent);
const panels = [];           // the scale's panel, then the key's
let legendParts = null;      // the elements that change with the view
let laidOutFor = '';         // the page's size the panels were laid out for

function element(tag, className, text) {
  const made = document.createElement(tag);
  if (className) made.className = className;
  if (text !== undefined) made.textContent = text;
  return made;
}

// The largest of 1, 2 or 5 times a power of ten that is at most `most`.
function roundDown(most) {
  const power = Math.pow(10, Math.floor(Math.log10(most)));
  return [5, 2, 1].map((step) => step * power).find((length) => length <= most) || power;
}

const legendPart = {
  setUp() {
    const svg = 'http://www.w3.org/2000/svg';
    const arrow = document.createElementNS(svg, 'svg');
    arrow.setAttribute('viewBox', '-10 -12 20 24');
    for (const [points, fill] of [['0,-11 5.5,10 0,6', '#1a1a1a'], ['0,-11 -5.5,10 0,6', '#969696']]) {
      const half = document.createElementNS(svg, 'polygon');
      half.setAttribute('points', points);
      half.setAttribute('fill', fill);
      arrow.append(half);
    }
    const north = element('div', 'north', 'N');
    north.append(arrow);
    const ruler = element('div', 'ruler');
    ruler.append(element('i'));
    const zero = element('span', '', '0'), end = element('span');
    const ticks = element('div', 'ticks');
    ticks.append(zero, end);
    const bar = element('div', 'bar');
    bar.append(ruler, ticks);
    const row = element('div', 'row');
    row.append(north, bar);
    const scale = element('div', 'panel');
    scale.append(row, element('div', 'line', legendData.exaggeration),
                 element('div', 'small', legendData.sources));
    legendParts = { arrow, ruler, end };

    const key = element('div', 'panel');
    key.append(element('div', '', legendData.heading));
    const swatches = element('div', 'key');
    if (legendData.sea) {
      const sea = element('div');
      const swatch = element('div', 'sea');
      swatch.style.background = legendData.sea;
      const below = element('div', 'ticks');
      const text = element('span', '', 'sea');
      text.style.left = '50%';
      below.append(text);
      sea.append(swatch, below);
      swatches.append(sea);
    }
    const ramp = element('div');
    const colours = element('div', 'ramp');
    colours.style.background = 'linear-gradient(to right, ' + legendData.ramp.join(', ') + ')';
    const below = element('div', 'ticks');
    for (const [place, text] of legendData.ticks) {
      const tick = element('span', '', text);
      tick.style.left = (100 * place) + '%';
      below.append(tick);
    }
    ramp.append(colours, below);
    swatches.append(ramp);
    key.append(swatches);
    panels.push(scale, key);
    document.body.append(scale, key);
  },

  update(depthAt, taken) {
    const width = window.innerWidth, height = window.innerHeight;
    // The scale at the map's middle on the sea plane: a kilometre east and
    // one north, and the metre of ground along the page's rows.
    const pixel = (v) => { const p = v.project(camera); return [(p.x + 1) / 2 * width, (1 - p.y) / 2 * height]; };
    const middle = pixel(new THREE.Vector3(0, 0, 0));
    const e = pixel(new THREE.Vector3(1000 / legendData.groundEast, 0, 0)).map((v, i) => v - middle[i]);
    const n = pixel(new THREE.Vector3(0, 0, -1000 / legendData.groundNorth)).map((v, i) => v - middle[i]);
    const along = Math.hypot(n[1], e[1]) > 0
      ? Math.abs(n[1] * e[0] - e[1] * n[0]) / Math.hypot(n[1], e[1]) / 1000 : Math.abs(e[0]) / 1000;
    const unitMetres = legendData.miles ? 1609.344 : 1000;
    const most = Math.min(170, width * 0.22);
    const length = roundDown(most / (along * unitMetres));
    const pixels = length * along * unitMetres;
    legendParts.ruler.style.width = pixels + 'px';
    legendParts.end.style.left = pixels + 'px';
    legendParts.end.textContent = length.toLocaleString('en') + (legendData.miles ? ' mi' : ' km');
    legendParts.ruler.dataset.length = length;
    legendParts.ruler.dataset.pixels = pixels;
    legendParts.arrow.style.transform = 'rotate(' + Math.atan2(n[0], -n[1]) + 'rad)';

    // Each panel in the free corner that covers the least land, once for
    // the page's size.
    if (laidOutFor !== width + 'x' + height) {
      laidOutFor = width + 'x' + height;
      const margin = 12, placed = taken.slice();
      for (const panel of panels) {
        const w = panel.offsetWidth, h = panel.offsetHeight;
        const corners = [[margin, height - margin - h], [width - margin - w, height - margin - h],
                         [width - margin - w, margin]];
        let best = null, least = Infinity;
        for (const [left, top] of corners) {
          const box = [left, top, left + w, top + h];
          if (!free(box, placed)) continue;
          let land = 0;
          for (let y = top; y < top + h; y += 8) {
            for (let x = left; x < left + w; x += 8) land += depthAt(x / width, y / height) < 1 ? 1 : 0;
          }
          if (land < least) { least = land; best = box; }
        }
        panel.style.display = best ? '' : 'none';
        if (!best) continue;
        panel.style.transform = 'translate(' + best[0] + 'px, ' + best[1] + 'px)';
        panel.dataset.box = JSON.stringify(best);
        placed.push(best);
      }
    }
    for (const panel of panels) if (panel.dataset.box) taken.push(JSON.parse(panel.dataset.box));
  },
};
)js";

// `value` as JSON in a script element: no "<" may stand there, or
// "</script>" in a name would end it; JSON writes it as an escape.
std::string scriptJson(const nlohmann::json& value) {
  // Escaping the dumped text rather than the single values covers nested strings too. JSON's own
  // syntax has no "<", so one can stand only inside a string, where the escape is allowed and
  // JSON.parse turns it back. dump throws nlohmann's type_error for a string that is not valid
  // UTF-8, and nothing here catches it.
  std::string text;
  for (const char c : value.dump()) text += c == '<' ? std::string("\\u003c") : std::string(1, c);
  return text;
}

}  // namespace

// A null `legend` means no legend, and an empty `towns` no names; either can stand without the
// other. The order of `towns` is their priority for room on the page. The legend is read during
// the call and its pointer is not kept.
PageAnnotation pageAnnotation(const std::vector<PageTown>& towns, const PageLegend* legend) {
  PageAnnotation page;
  // Must come before the pieces are filled in: depthCode and the two calls are added at the end
  // without a test, and would cost the page a depth pass per draw for an empty list of parts.
  if (towns.empty() && legend == nullptr) return page;
  // The names of the script objects for the annotations array, as "legendPart", "labelsPart" or
  // "legendPart, labelsPart". Their order is the order in which setUp and update run.
  std::string parts;
  if (legend != nullptr) {
    // Made as an array from the start, so that a legend without ticks gives [] and not null, which
    // the script's loop over the ticks could not go through.
    nlohmann::json ticks = nlohmann::json::array();
    // Becomes a two-element array, which the script takes apart as [place, text]. The place is a
    // share of the ramp's width from its left end: 0.25 puts the text's middle at 25%.
    for (const auto& [place, text] : legend->ticks) ticks.push_back({place, text});
    // The keys are the names legendCode reads from legendData, so a key renamed here must be
    // renamed there. groundEast and groundNorth are metres of ground to one unit of the scene:
    // with 2, the script measures a kilometre as 500 units.
    const nlohmann::json data = {{"exaggeration", legend->exaggeration},
                                 {"sources", legend->sources},
                                 {"miles", legend->miles},
                                 {"groundEast", legend->groundEast},
                                 {"groundNorth", legend->groundNorth},
                                 {"heading", legend->heading},
                                 {"ramp", legend->ramp},
                                 {"ticks", ticks},
                                 {"sea", legend->sea}};
    // Also restyles the page's own h1, which changes the title box that updateAnnotation measures.
    // The bar's width of 170px is the same limit that legendCode sets for the ruler, so the two
    // must change together.
    page.style += legendStyle;
    page.data += "<script id=\"relief-legend\" type=\"application/json\">" + scriptJson(data) +
                 "</script>\n";
    // The scale comes from e and n, a kilometre east and north in pixels, combined so that their
    // vertical parts cancel. With e = [50, 0] and n = [0, -40] that gives 2000 / 40 / 1000 = 0.05
    // pixels a metre. A page 1000 wide allows 170 pixels, or 3.4 km, which roundDown takes to 2
    // km, a ruler of 100 pixels; in miles, 2.11 becomes 2 mi and about 161 pixels. The same n
    // points straight up, so the arrow turns by 0.
    page.code += legendCode;
    parts += "legendPart";
  }
  if (!towns.empty()) {
    nlohmann::json list = nlohmann::json::array();
    // `at` goes straight into the label's position as x, y, z, so it must be in the scene's frame,
    // with y up from the sea plane: the script skips a town whose y is negative.
    for (const PageTown& town : towns) list.push_back({{"name", town.name}, {"at", town.at}});
    // A town's element has no size of its own, so the centring that CSS2DRenderer applies leaves
    // it exactly on the projected point. The 8px offsets, the dot's size and the font are repeated
    // as numbers in labelCode, which works out the boxes from them without measuring the page.
    page.style += labelStyle;
    page.data +=
        "<script id=\"relief-towns\" type=\"application/json\">" + scriptJson(list) + "</script>\n";
    // Needed by labelCode alone, so a page with just a legend goes without it. The bare name
    // resolves through the page's import map.
    page.importLine =
        "import { CSS2DRenderer, CSS2DObject } from "
        "'three/addons/renderers/CSS2DRenderer.js';\n";
    // A name 60 wide at a town at (100, 200) is tried at [108, 190, 168, 210] first; on a page 150
    // wide that runs over the edge, and the left place, [32, 190, 92, 210], is next. The dot's own
    // box, [94, 194, 106, 206], ends short of both, so it need not be tested against them.
    page.code += labelCode;
    // Goes with the import line: the module has to be among those the page holds, or the import
    // fails and the whole script with it.
    page.css2d = true;
    parts += std::string(parts.empty() ? "" : ", ") + "labelsPart";
  }
  // The legend first: the labels keep clear of its panels.
  page.code = depthCode + page.code + "const annotations = [" + parts + "];\n";
  // Runs in the page's script where meshes, sea and clip are in scope, and after the annotations
  // array, a const that cannot be read before its declaration has run.
  page.shown = "  annotate(meshes, sea, clip);\n";
  // Placed after a draw so that the camera's matrices are those of the picture shown. A draw that
  // comes before annotate does no harm, as updateAnnotation returns while depthPass is null.
  page.drawn = " updateAnnotation();";
  return page;
}
