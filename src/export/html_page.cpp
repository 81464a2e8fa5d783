/*
 * Builds the text of one HTML page that draws the map by itself, with the glb and the three.js
 * modules inside it as base64. pageModules reads the modules from a package folder, checks release
 * and checksums, and rewrites their relative imports to the names in the page's import map,
 * because a data: URL has no folder to resolve "./" against. htmlPage then takes that map with the
 * glb, the first view and the text over the map, and fills the markers of a single template. It
 * escapes the title itself and puts the other values in unchanged, so each must already suit its
 * place in the page. Nothing is written to disk here; errors in the package are thrown as
 * std::runtime_error.
 */
#include "export/html_page.h"

#include <limits.h>
#include <openssl/evp.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "data/raw_sites.h"
#include "drawing/camera.h"
#include "export/three_lock.h"
#include "io/data_file.h"
#include "io/message_text.h"

// The build must define the macro as a string literal. A const at namespace scope is visible to
// other sources only if a declaration with extern comes first, so the header has to stay included
// above.
const char* const builtThree = RELIEF_BUILT_THREE;

namespace {

// The module of the page's text over the map, which only a page with some holds.
constexpr const char* css2dFile = "examples/jsm/renderers/CSS2DRenderer.js";

// The pinned modules that a page holds: all but the CSS2D renderer, and it
// too with `css2d`.
std::vector<ThreeModule> heldModules(bool css2d) {
  std::vector<ThreeModule> held;
  for (const ThreeModule& module : threeModules) {
    // css2dFile is a pointer, and comparing it with another pointer would compare addresses; the
    // std::string makes it a comparison of characters. The order of threeModules is kept.
    if (css2d || std::string(module.file) != css2dFile) held.push_back(module);
  }
  return held;
}

// The bare name of a package file in the import map, the names that the
// package itself exports: "three" for its entry, "three/addons/..." for
// examples/jsm/..., and "three/" + the file for the rest.
std::string bareName(const std::string& file) {
  // The entry needs its own case, or the last line would name it "three/build/three.module.js",
  // which no import asks for. The other two cases turn "examples/jsm/controls/OrbitControls.js"
  // into "three/addons/controls/OrbitControls.js" and "build/three.core.js" into
  // "three/build/three.core.js". The import lines of the page's script use these names too, so
  // both must change together.
  if (file == "build/three.module.js") return "three";
  const std::string addons = "examples/jsm/";
  if (file.compare(0, addons.size(), addons) == 0)
    return "three/addons/" + file.substr(addons.size());
  return "three/" + file;
}

// `relative` resolved against the folder of the package file `file`; "" when
// it climbs out of the package.
std::string resolved(const std::string& file, const std::string& relative) {
  // The folders of `file` serve as a stack that the steps of `relative` push to and pop from. From
  // "examples/jsm/loaders/GLTFLoader.js", "../utils/A.js" drops "loaders" and gives
  // "examples/jsm/utils/A.js".
  std::vector<std::string> parts;
  std::istringstream folders(file);
  for (std::string part; std::getline(folders, part, '/');) parts.push_back(part);
  // This needs at least one part, so `file` must not be empty: pop_back on an empty vector is
  // undefined.
  parts.pop_back();  // the file's own name
  std::istringstream steps(relative);
  for (std::string step; std::getline(steps, step, '/');) {
    if (step == ".") continue;
    if (step == "..") {
      // The check comes before the pop for the same reason. The caller looks the empty path up
      // among the held modules and refuses the import.
      if (parts.empty()) return "";
      parts.pop_back();
    } else {
      parts.push_back(step);
    }
  }
  std::string path;
  for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
  return path;
}

// Whether `file` is one of the package's files that the page holds: the
// modules of the pinned release (threeModules of export/three_lock.h, made by
// the build from scripts/three.lock), three.js itself (whose entry module
// imports its core), the orbit controls, the glTF loader and the two helpers
// that the loader imports.
bool heldByPage(const std::string& file) {
  for (const ThreeModule& held : threeModules) {
    if (file == held.file) return true;
  }
  return false;
}

// The SHA-256 of `bytes` in lower-case hexadecimal, by OpenSSL.
std::string sha256(std::string_view bytes) {
  // EVP_MAX_MD_SIZE has room for the longest digest that OpenSSL makes; for SHA-256 `length`
  // becomes 32, so the text has 64 digits.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string text;
  for (unsigned int k = 0; k < length; ++k) {
    // Two digits and the closing zero. The digest's bytes are unsigned, so 0xff prints as "ff" and
    // is not widened with sign bits.
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", digest[k]);
    text += pair;
  }
  return text;
}

// Both the version check and the checksum check of pageModules end here. `path` is made printable
// here but `what` goes in as given, so a caller that puts text from a file into it must make that
// printable first. As it never returns, the callers need no branch after it.
[[noreturn]] void notThePinnedRelease(const std::string& path, const std::string& what) {
  throw std::runtime_error(printable(path) + ": " + what + ", not three.js " + threeVersion +
                           "'s (scripts/setup installs that release)");
}

// Tells withBareImports whether a found "from" is only the tail of a longer name, as in
// "copyfrom". It knows ASCII characters only.
bool isIdentifierCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$';
}

// With position 0, rfind can match only at the very start, so a long text is not searched to its
// end.
bool startsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

// A file of the package, whole. A file that is missing says who installs it.
std::string packageFile(const std::string& path) {
  std::ifstream in;
  openDataFile(path.c_str(), in);
  if (!in.is_open()) {
    throw std::runtime_error(printable(path) + ": no such file (scripts/setup installs three.js)");
  }
  // The extra parentheses around the first argument keep this from being parsed as the declaration
  // of a function. The stream buffer's iterators skip no white space, which matters because the
  // checksum is taken over every byte.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error(printable(path) + ": cannot be read");
  return text;
}

// The last name of the folder's path, which need not be given whole ("." is
// the working folder's name); "" when it has none (the root) or cannot be found.
std::string folderName(const std::string& folder) {
  // realpath makes the path absolute, follows links and drops "." and a trailing slash, so a link
  // gives the name of the folder it points to. It needs a buffer of PATH_MAX and returns null for
  // a folder that does not exist.
  char whole[PATH_MAX];
  if (realpath(folder.c_str(), whole) == nullptr) return "";
  const std::string path = whole;
  // An absolute path has a slash, so rfind finds one: "/maps/alps" gives "alps", and the root "/"
  // gives "".
  return path.substr(path.rfind('/') + 1);
}

// An empty text counts as blank too. Only these four ASCII characters are white space here, so a
// no-break space is text.
bool blank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// The page, with its markers: each is replaced by its value in one pass, so
// no value is ever searched for markers (a title may read "@GLB@"). The
// markers of the text over the map stand where an empty value leaves the
// page of a map without text as it was, byte for byte. The
// module script draws the map: it reads the glb from the page, lights it as
// the viewer does and frames it from the land that shows.
constexpr std::string_view pageTemplate = R"page(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; script-src 'unsafe-inline' data:; style-src 'unsafe-inline'; form-action 'none'; base-uri 'none'">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>@TITLE@</title>
<style>
html, body { margin: 0; height: 100%; overflow: hidden; background: #000; }
canvas { display: block; width: 100%; height: 100%; touch-action: none; }
h1 { position: absolute; top: 0; left: 0; margin: 0; padding: 8px 12px; font: 600 18px sans-serif;
     color: #fff; pointer-events: none; }
@STYLE@</style>
<script type="importmap">@IMPORTS@</script>
</head>
<body>
<h1>@TITLE@</h1>
<script id="relief-glb" type="application/octet-stream">@GLB@</script>
<script id="relief-view" type="application/json">@VIEW@</script>
@DATA@<script type="module">
import * as THREE from 'three';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
@ANNOTATION_IMPORT@
// The first view: azimuth and elevation in the map's frame (x east, y north,
// z up), the distance as a share of the start's, and the corners of the
// land's hull to frame (none for the viewer's frame).
const view = JSON.parse(document.getElementById('relief-view').textContent);

// The viewer's hill shading, colour * (ambient + (1 - ambient) * max(n.l, 0)),
// with its sun in the north-west, 45 degrees up: the map's (-0.5, 0.5, 0.707)
// is (-0.5, 0.707, -0.5) in glTF's frame (y up, north -z). A Lambert surface
// in three.js reflects light / pi, hence the factors of pi.
const towardSun = new THREE.Vector3(-0.5, Math.SQRT1_2, -0.5);
const ambient = 0.35;

// The fit's margin, as relief-export png's: the land reaches 95 % of the
// picture's half-width and half-height, and comes no nearer to the eye than a
// hundredth of the start's distance.
const fitReach = @FIT_REACH@;
const fitNearest = @FIT_NEAREST@;

const renderer = new THREE.WebGLRenderer({ antialias: true });
renderer.setPixelRatio(window.devicePixelRatio);
renderer.setSize(window.innerWidth, window.innerHeight);
// The colours go to the screen as they are, as the viewer writes them.
renderer.outputColorSpace = THREE.LinearSRGBColorSpace;
renderer.localClippingEnabled = true;
document.body.appendChild(renderer.domElement);

const scene = new THREE.Scene();
scene.add(new THREE.AmbientLight(0xffffff, ambient * Math.PI));
const sun = new THREE.DirectionalLight(0xffffff, (1 - ambient) * Math.PI);
sun.position.copy(towardSun);
scene.add(sun, sun.target);

const camera = new THREE.PerspectiveCamera(66, window.innerWidth / window.innerHeight, 0.01, 100);
// Orbit with the left button or one finger, zoom with the wheel or a pinch,
// pan with the right button or two fingers; between 5 and 85 degrees above
// the map, as the viewer's mouse keeps it.
const controls = new OrbitControls(camera, renderer.domElement);
controls.minPolarAngle = THREE.MathUtils.degToRad(5);
controls.maxPolarAngle = THREE.MathUtils.degToRad(85);

function decodeBase64(text) {
  const chars = atob(text.trim());
  const bytes = new Uint8Array(chars.length);
  for (let i = 0; i < chars.length; i++) bytes[i] = chars.charCodeAt(i);
  return bytes.buffer;
}

// Each face lit by its own normal, as in the viewer, whatever normals the
// file's vertices carry: flat shading takes them from the triangles.
function viewerMaterial(name, clippingPlanes) {
  return new THREE.MeshLambertMaterial({ name, vertexColors: true, flatShading: true,
                                         side: THREE.DoubleSide, clippingPlanes });
}

function show(gltf) {
  gltf.scene.updateMatrixWorld(true);
  const meshes = [];
  gltf.scene.traverse((object) => { if (object.isMesh) meshes.push(object); });
  const sea = meshes.find((mesh) => mesh.material.name === 'sea');
  const seaBox = new THREE.Box3().setFromObject(sea);
  const seaLevel = seaBox.max.y;
  // As in the viewer, no land shows beyond the sea quad's rim or below the
  // sea: the border cells may reach past the rim, under it.
  const clip = [
    new THREE.Plane(new THREE.Vector3(1, 0, 0), -seaBox.min.x),
    new THREE.Plane(new THREE.Vector3(-1, 0, 0), seaBox.max.x),
    new THREE.Plane(new THREE.Vector3(0, 0, 1), -seaBox.min.z),
    new THREE.Plane(new THREE.Vector3(0, 0, -1), seaBox.max.z),
    new THREE.Plane(new THREE.Vector3(0, 1, 0), -seaLevel),
  ];
  for (const mesh of meshes) {
    mesh.material = viewerMaterial(mesh.material.name, mesh === sea ? [] : clip);
  }
  // In a true shape the sea quad stays square around the map, twice its
  // longer side across, as relief-export png draws it; the land is still cut
  // at the map's own rim.
  const seaSize = seaBox.getSize(new THREE.Vector3());
  const seaSide = Math.max(seaSize.x, seaSize.z);
  sea.scale.set(seaSide / seaSize.x, 1, seaSide / seaSize.z);
  scene.add(gltf.scene);

  // The viewer's first frame: the map's square (half the sea quad's side)
  // 1.9 times as wide as the eye's distance from its centre, in a window 1.6
  // times as wide as high (in a narrower one the eye moves back so that the
  // width still fits, unless the fit moves it), looking at a point south of
  // the centre and below it by 0.1 and 0.05 of that distance.
  const startDistance = seaSide / 2 / 1.9;
  const fit = view.land.length > 0;
  const framing = startDistance * (fit ? 1 : Math.max(1, 1.6 / camera.aspect));
  const centre = seaBox.getCenter(new THREE.Vector3()).setY(seaLevel);
  const across = Math.cos(view.elevation);
  const eye = new THREE.Vector3(Math.cos(view.azimuth) * across, Math.sin(view.elevation),
                                -Math.sin(view.azimuth) * across);
  camera.position.copy(centre).addScaledVector(eye, framing * view.distance);
  camera.near = framing / 10;
  controls.target.copy(centre).add(new THREE.Vector3(0, -0.05, 0.1).multiplyScalar(startDistance));
  controls.update();
  // Framed whole, the first view keeps its way of looking and its eye moves
  // to frame the land; the wheel's range of the viewer, 0.3 to 3 times the
  // start distance, is then the fitted one's.
  let start = framing;
  if (fit) {
    fitToLand(view.land, startDistance * fitNearest);
    start = camera.position.distanceTo(controls.target);
  }
  controls.minDistance = start * 0.3;
  controls.maxDistance = start * 3;
  camera.far = start * 3 + seaSide * 4;
  camera.updateProjectionMatrix();
  controls.update();
  // Drawn when something moves, not in every frame: a software renderer
  // takes its time over a hundred thousand triangles.
  controls.addEventListener('change', draw);
@SHOWN@  draw();
  document.body.dataset.state = 'drawn';
}

// relief-export png's fit, at the window's shape: the eye slides in its own
// frame, looking the same way, across and down to the middle of the land and
// back to the least distance at which every corner of the land's hull stands
// within 95 % of the picture's half-width and half-height (a margin of 2.5 %
// on each side), and no nearer than `nearest` to the land. Each corner q,
// seen from the eye slid to e, is within the reach across when
// |q.x - e.x| <= kx (e.z - q.z): so e.z >= (hiX - loX) / (2 kx), the middle
// then (hiX + loX) / 2; the same down.
function fitToLand(land, nearest) {
  camera.updateMatrixWorld();
  const ky = fitReach * Math.tan(THREE.MathUtils.degToRad(camera.fov) / 2);
  const kx = ky * camera.aspect;
  let hiX = -Infinity, loX = Infinity, hiY = -Infinity, loY = Infinity, front = -Infinity;
  const q = new THREE.Vector3();
  for (const corner of land) {
    q.fromArray(corner).applyMatrix4(camera.matrixWorldInverse);
    hiX = Math.max(hiX, q.x + kx * q.z);
    loX = Math.min(loX, q.x - kx * q.z);
    hiY = Math.max(hiY, q.y + ky * q.z);
    loY = Math.min(loY, q.y - ky * q.z);
    front = Math.max(front, q.z);
  }
  const back = Math.max((hiX - loX) / (2 * kx), (hiY - loY) / (2 * ky), front + nearest);
  const aside = new THREE.Vector3((hiX + loX) / 2, (hiY + loY) / 2, 0)
                    .applyQuaternion(camera.quaternion);
  const backwards = new THREE.Vector3(0, 0, back).applyQuaternion(camera.quaternion);
  camera.position.add(aside).add(backwards);
  controls.target.add(aside);
  camera.near = Math.min(camera.near, (back - front) / 2);
}

function draw() { renderer.render(scene, camera);@DRAWN@ }

window.addEventListener('resize', () => {
  camera.aspect = window.innerWidth / window.innerHeight;
  camera.updateProjectionMatrix();
  renderer.setSize(window.innerWidth, window.innerHeight);
  draw();
});

new GLTFLoader().parse(decodeBase64(document.getElementById('relief-glb').textContent), '', show,
                       (error) => { console.error('the map cannot be read: ' + error.message); });
@CODE@</script>
</body>
</html>
)page";

// `text` with each marker replaced by its value, in one pass.
std::string filled(std::string_view text,
                   const std::vector<std::pair<std::string_view, std::string_view>>& values) {
  std::string out;
  // Only an estimate to spare the large glb text repeated copying as the string grows: each value
  // is counted once, though a marker such as @TITLE@ stands twice in the template. The string
  // still grows if it falls short.
  std::size_t size = text.size();
  for (const auto& [marker, value] : values) size += value.size();
  out.reserve(size);
  std::size_t at = 0;
  while (at < text.size()) {
    // `at` is the first character not yet dealt with. In "a@TITLE@b" the mark is at 1: "a" is
    // copied, the value follows, and `at` becomes 1 + 7 = 8, where the tail "b" begins. The search
    // runs over the template and never over `out`, which is what keeps an inserted value from
    // being read as a marker.
    const std::size_t mark = text.find('@', at);
    bool replaced = false;
    if (mark != std::string_view::npos) {
      out.append(text.substr(at, mark - at));
      for (const auto& [marker, value] : values) {
        // The first match wins. Since a marker ends in its own "@", @DATA@ cannot be mistaken for
        // the start of a longer one. Near the end of the text compare takes only what is left,
        // which then does not match.
        if (text.compare(mark, marker.size(), marker) == 0) {
          out.append(value);
          at = mark + marker.size();
          replaced = true;
          break;
        }
      }
      // An "@" that starts no marker is ordinary text. It is copied alone and passed over; without
      // that step the loop would find the same one for ever.
      if (!replaced) {
        out.push_back('@');
        at = mark + 1;
      }
    } else {
      out.append(text.substr(at));
      at = text.size();
    }
  }
  return out;
}

}  // namespace

// Opens nothing: exportHtml uses the list to refuse an output that is one of these inputs. The
// paths are put together just as in pageModules and come from the same heldModules, so with the
// same `css2d` they are the files that will be read.
std::vector<std::string> pageModuleFiles(const std::string& threeFolder, bool css2d) {
  std::vector<std::string> files;
  for (const ThreeModule& module : heldModules(css2d))
    files.push_back(threeFolder + "/" + module.file);
  return files;
}

// `file` is the module's own path in the package, against which its relative imports are resolved.
// All text but the quoted names is copied unchanged, and "export ... from" is caught in the same
// way as an import.
std::string withBareImports(const std::string& source, const std::string& file) {
  // A static import names its module after `from`, in single or double quotes.
  // (The package's modules have no dynamic or bare side-effect imports of
  // relative paths; one would fail in the browser, which the tests load.)
  std::string out;
  out.reserve(source.size());
  // Everything in `source` before `copied` is already in `out`, with its names rewritten. A
  // `continue` below leaves `copied` alone, so the text passed over goes out with the next piece.
  std::size_t copied = 0;
  for (std::size_t at = source.find("from"); at != std::string::npos;
       at = source.find("from", at + 4)) {
    if (at > 0 && isIdentifierCharacter(source[at - 1])) continue;
    // There may be no space at all, as in minified code: from"./a.js". Anything other than a quote
    // here, such as the bracket in "Array.from(", means that this is no import.
    std::size_t quote = at + 4;
    while (quote < source.size() &&
           std::string_view(" \t\r\n").find(source[quote]) != std::string_view::npos) {
      ++quote;
    }
    if (quote >= source.size() || (source[quote] != '\'' && source[quote] != '"')) continue;
    // Only the same kind of quote closes the name.
    const std::size_t end = source.find(source[quote], quote + 1);
    if (end == std::string::npos) continue;
    const std::string name = source.substr(quote + 1, end - quote - 1);
    // A bare name such as 'three' is looked up in the import map by the browser and stays as it
    // is.
    if (!startsWith(name, "./") && !startsWith(name, "../")) continue;
    const std::string target = resolved(file, name);
    // Refused while the page is made, since otherwise the import would fail only once the page is
    // opened in a browser.
    if (!heldByPage(target)) {
      throw std::runtime_error(file + " imports " + printable(name) +
                               ", a module that the page does not hold");
    }
    // Copies up to and including the opening quote. In "from './a.js'" the quotes are at 5 and 12:
    // 6 characters go out, then the new name, and `copied` becomes 12, so the closing quote goes
    // out with the next piece.
    out.append(source, copied, quote + 1 - copied);
    out += bareName(target);
    copied = end;
  }
  // The rest after the last rewritten name, or the whole source when there was none.
  out.append(source, copied, std::string::npos);
  return out;
}

PageModules pageModules(const std::string& threeFolder, bool css2d) {
  // The release first, then each module as the release has it: a module cut
  // short or replaced would make a page that draws nothing, or anything.
  const std::string packagePath = threeFolder + "/package.json";
  // With exceptions turned off, malformed JSON gives a discarded value, which is no object, so the
  // check below answers for it as well.
  const nlohmann::json package = nlohmann::json::parse(packageFile(packagePath), nullptr, false);
  // The order matters: the object is const, and [] on a const object needs the key to be there, so
  // `contains` must be asked first.
  if (!package.is_object() || !package.contains("version") || !package["version"].is_string()) {
    throw std::runtime_error(printable(packagePath) + ": no version of three.js");
  }
  const std::string version = package["version"].get<std::string>();
  // The version must be equal to the letter. Testing it before the modules makes a wrong release
  // be reported as such, not as the first module that differs.
  if (version != threeVersion) notThePinnedRelease(packagePath, "three.js " + printable(version));
  nlohmann::json imports = nlohmann::json::object();
  for (const ThreeModule& module : heldModules(css2d)) {
    const std::string path = threeFolder + "/" + module.file;
    const std::string source = packageFile(path);
    // The checksum is that of the file as it came, so it must be taken before withBareImports
    // changes the text.
    if (sha256(source) != module.sha256) notThePinnedRelease(path, "another module");
    // The key comes from bareName, as do the names written into the sources, so every rewritten
    // import finds its entry. Base64 has no quote and no "<", so the value can neither break the
    // JSON string nor end the script element around it.
    imports[bareName(module.file)] =
        "data:text/javascript;base64," + base64(withBareImports(source, module.file));
  }
  // The inner braces are a pair that starts with a string, which the JSON library takes as an
  // object with one key. It keeps keys sorted, so the text does not depend on the order of the
  // modules.
  return {nlohmann::json{{"imports", imports}}.dump(), version};
}

// The standard alphabet with "=" padding, as both data: URLs and the atob call in the page's
// script take it. Every three bytes become four digits of six bits each; empty input gives an
// empty text.
std::string base64(std::string_view bytes) {
  static constexpr char digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // This is the exact length, with a last incomplete group rounded up: 4 bytes give (4 + 2) / 3 *
  // 4 = 8 digits.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts are needed where char is signed: a byte of 0x80 or more would otherwise fill the
    // higher bits of the group with ones. The bytes "glT", with which a glb begins, make 0x676c54,
    // whose six-bit parts 25, 54, 49 and 20 are written "Z2xU".
    const unsigned group = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
    // No mask is needed: the group has 24 bits, so 6 are left.
    out += digits[group >> 18];
    out += digits[(group >> 12) & 63];
    out += digits[(group >> 6) & 63];
    out += digits[group & 63];
  }
  // One or two bytes remain, and the missing bits count as zero. Two bytes give three digits and
  // "="; one gives two digits and "==", so a lone "F" (0x46) becomes "Rg==".
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const unsigned group = static_cast<unsigned char>(bytes[i]) << 16 |
                           (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0u);
    out += digits[group >> 18];
    out += digits[(group >> 12) & 63];
    out += two ? digits[(group >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Makes text fit for an element's content or a quoted attribute. Each character is judged once,
// from the input, so the "&" of an entity just written is not escaped again, while "&lt;" in the
// input becomes "&amp;lt;" and is shown as it was typed.
std::string htmlText(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character character = utf8CharacterAt(text, at);
    if (!character.valid) {
      out += "\xef\xbf\xbd";  // U+FFFD, the replacement character
    } else if (isFormattingCharacter(character.codePoint)) {
      // A space and not nothing, so that the words on either side do not run together.
      out += ' ';
    } else if (text[at] == '&') {
      out += "&amp;";
    } else if (text[at] == '<') {
      out += "&lt;";
    } else if (text[at] == '>') {
      out += "&gt;";
    } else if (text[at] == '"') {
      out += "&quot;";
    } else if (text[at] == '\'') {
      out += "&#39;";
    } else {
      out.append(text.substr(at, character.length));
    }
    // The loop relies on a length of at least 1, for an invalid character too; with 0 it would
    // never end.
    at += character.length;
  }
  return out;
}

// Empty means that there is nothing to say, and a page of exactly heavyPageBytes still gets no
// note. Megabytes are millions of bytes: 12345678 bytes read "12.3 MB". The limit is divided as an
// integer, which drops any fraction.
std::string pageSizeNote(std::size_t bytes) {
  if (bytes <= heavyPageBytes) return "";
  char note[200];
  std::snprintf(note, sizeof note,
                "the page is %.1f MB, past the %zu MB that browsers open with ease: it may take "
                "long to open, or not open at all; fewer towns make a lighter page",
                static_cast<double>(bytes) / 1e6, heavyPageBytes / 1000000);
  return note;
}

// Tries the name in the border file, then the data folder's own name, then a fixed text, so the
// title is never empty. It is returned unescaped; htmlPage escapes it.
std::string mapTitle(const std::string& dataFolder) {
  // The viewer does not parse the border file as JSON; the title only takes
  // its name when the file parses, and goes without it otherwise.
  std::ifstream in;
  if (openRegularFile((dataFolder + "/" + borderFileName).c_str(), in)) {
    const nlohmann::json border = nlohmann::json::parse(in, nullptr, false);
    const nlohmann::json::json_pointer namePointer("/features/0/properties/name");
    // A file that did not parse fails is_object. `contains` follows the whole pointer and is false
    // when a step is missing, such as an empty list of features, so the lookups after it find a
    // value. A name of white space only is passed over, as it would show no title.
    if (border.is_object() && border.contains(namePointer) && border[namePointer].is_string() &&
        !blank(border[namePointer].get<std::string>())) {
      return border[namePointer].get<std::string>();
    }
  }
  const std::string folder = folderName(dataFolder);
  return folder.empty() ? "relief map" : folder;
}

std::string htmlPage(const std::string& title, std::string_view glb, const PageView& view,
                     const PageModules& modules, const PageAnnotation& annotation) {
  // Escaped once for both places where the template shows it, the title element and the heading.
  const std::string shownTitle = htmlText(title);
  const std::string glbText = base64(glb);
  // The corners to a micrometre of the metre-long map: short texts, and far
  // finer than a pixel.
  nlohmann::json land = nlohmann::json::array();
  // Without corners the array stays empty, which the page's script takes as a wish for the
  // viewer's frame and not for a fit to the land.
  for (const std::array<double, 3>& corner : view.land) {
    nlohmann::json point = nlohmann::json::array();
    // For example, 0.12345678 becomes 123456.78, is rounded to 123457 and is written as 0.123457.
    for (double c : corner) point.push_back(std::round(c * 1e6) / 1e6);
    land.push_back(point);
  }
  // The page's script reads these four keys by name, so a change here needs one there. It passes
  // both angles straight to Math.cos and Math.sin, so they must be in radians.
  const std::string viewText = nlohmann::json{
      {"azimuth", view.azimuth},
      {"elevation", view.elevation},
      {"distance", view.distance},
      {"land", land}}.dump();
  // The list holds views, not copies. The two texts made by dump() inside it live until the end of
  // this statement, which is long enough for `filled`; a list kept in a variable would be left
  // pointing at freed text. Written as JSON, the two numbers are valid JavaScript with a decimal
  // point in any locale.
  return filled(pageTemplate, {{"@TITLE@", shownTitle},
                               {"@IMPORTS@", modules.importMap},
                               {"@FIT_REACH@", nlohmann::json(fitReach).dump()},
                               {"@FIT_NEAREST@", nlohmann::json(fitNearest).dump()},
                               {"@GLB@", glbText},
                               {"@VIEW@", viewText},
                               {"@STYLE@", annotation.style},
                               {"@DATA@", annotation.data},
                               {"@ANNOTATION_IMPORT@", annotation.importLine},
                               {"@SHOWN@", annotation.shown},
                               {"@DRAWN@", annotation.drawn},
                               {"@CODE@", annotation.code}});
}
