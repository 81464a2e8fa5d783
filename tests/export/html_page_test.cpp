// Guards the web page's text: base64 against RFC 4648's vectors and every
// byte value, the title escaped so that no name can open a tag or an
// attribute and control characters become spaces, the template's markers
// replaced once (a title that reads like a marker stays text), the three.js
// modules' relative imports rewritten to the names of the modules they reach
// and a module the page does not hold refused, the title taken from the
// border's name or else from the folder, only the pinned three.js release
// held, its policy against forms and base addresses, a heavy page said, and
// the towns' labels only on a page that has towns, no name ending its script.
#include "export/html_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "support/scene_test_support.h"

namespace {

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(Base64, RfcVectorsAndEveryByte) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {{"", ""},
                        {"f", "Zg=="},
                        {"fo", "Zm8="},
                        {"foo", "Zm9v"},
                        {"foob", "Zm9vYg=="},
                        {"fooba", "Zm9vYmE="},
                        {"foobar", "Zm9vYmFy"},
                        {std::string("\0\xff\xfe", 3), "AP/+"}};
  for (const Case& c : cases) EXPECT_EQ(base64(c.bytes), c.text) << c.bytes;

  // Every byte value in each of the three places of a group, and each padding.
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const Case ends[] = {
      {all, "+fr7/P3+/w=="}, {all.substr(1), "9/j5+vv8/f7/"}, {all.substr(2), "+Pn6+/z9/v8="}};
  for (const Case& c : ends) {
    const std::string text = base64(c.bytes);
    EXPECT_EQ(text.size(), (c.bytes.size() + 2) / 3 * 4);
    EXPECT_EQ(text.substr(text.size() - 12), c.text);
  }
}

TEST(HtmlText, MarkupAndControlCharactersCannotLeaveTheText) {
  struct Case {
    std::string text;
    std::string html;
  };
  const Case cases[] = {
      {"France", "France"},
      {"</title><script>alert(1)</script>", "&lt;/title&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"a & b &amp; \"c\" 'd'", "a &amp; b &amp;amp; &quot;c&quot; &#39;d&#39;"},
      {std::string("two\nlines\t\0end\x7f", 15), "two lines  end "},
      {"Île-de-France", "Île-de-France"},  // UTF-8 passes as it is
      {"Fr\xe2\x80\xae"
       "ecnarF",
       "Fr ecnarF"},  // a right-to-left override
      {"\xc2\x85"
       "a\xe2\x81\xa6"
       "b",
       " a b"},  // a C1 control, an isolate
      {"\xff"
       "folder\xc0\xaf",
       "\xef\xbf\xbd"
       "folder\xef\xbf\xbd\xef\xbf\xbd"},  // not UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(htmlText(c.text), c.html) << c.text;
}

TEST(HtmlPage, MarkersAreReplacedOnceAndTheTitleStaysText) {
  const PageModules modules{R"({"imports":{}})", "0"};
  const std::string page =
      htmlPage("@GLB@ <b>", "abc", {-1.5, 0.9, 1.0, {{0.25, 0.0000004, -1.23456789}}}, modules);
  EXPECT_EQ(occurrences(page, "<title>@GLB@ &lt;b&gt;</title>"), 1u);
  EXPECT_EQ(occurrences(page, "<h1>@GLB@ &lt;b&gt;</h1>"), 1u);
  EXPECT_EQ(occurrences(page, ">YWJj</script>"), 1u) << "the glb's bytes in base64, once";
  EXPECT_EQ(occurrences(page, R"(<script type="importmap">{"imports":{}}</script>)"), 1u);
  EXPECT_EQ(
      occurrences(
          page, R"({"azimuth":-1.5,"distance":1.0,"elevation":0.9,"land":[[0.25,0.0,-1.234568]]})"),
      1u)
      << "the land's corners to a micrometre";
  EXPECT_EQ(occurrences(page, "const fitReach = 0.95;"), 1u);
  EXPECT_EQ(occurrences(page, "const fitNearest = 0.01;"), 1u);
  EXPECT_EQ(occurrences(page, "@IMPORTS@") + occurrences(page, "@VIEW@") +
                occurrences(page, "@TITLE@") + occurrences(page, "@FIT_"),
            0u);
  EXPECT_EQ(occurrences(page, "content=\"default-src 'none';"), 1u)
      << "the policy that forbids loads from outside";
  EXPECT_EQ(occurrences(page, "; form-action 'none'; base-uri 'none'\">"), 1u)
      << "and forms and a base address, which default-src does not cover";
}

// The text's parts stand at their markers, the towns' names and the
// legend's texts as JSON in which no text can end its script element;
// without labels or legend the page has none of them and no marker left;
// the legend alone holds no CSS2D renderer.
TEST(HtmlPage, TextComesOnlyWhenAskedAndNoNameEndsItsScript) {
  const PageModules modules{R"({"imports":{}})", "0"};
  const PageView view{-1.5, 0.9, 1.0, {}};
  const std::string plain = htmlPage("map", "abc", view, modules);
  for (const char* part :
       {"relief-towns", "relief-legend", "CSS2DRenderer", "annotate(", "updateAnnotation",
        "@STYLE@", "@DATA@", "@ANNOTATION_IMPORT@", "@SHOWN@", "@DRAWN@", "@CODE@"}) {
    EXPECT_EQ(occurrences(plain, part), 0u) << part;
  }
  EXPECT_EQ(plain, htmlPage("map", "abc", view, modules, pageAnnotation({}, nullptr)));

  const std::string page = htmlPage(
      "map", "abc", view, modules,
      pageAnnotation(
          {{"</script><script>taken()</script>", {0.5, 0.01, -0.25}}, {"札幌市", {0, 0, 0}}},
          nullptr));
  EXPECT_EQ(occurrences(page, "</script>"), occurrences(plain, "</script>") + 1)
      << "the towns' element ends once";
  EXPECT_EQ(occurrences(page, R"(\u003c/script>\u003cscript>taken()\u003c/script>)"), 1u);
  EXPECT_EQ(occurrences(page, R"("at":[0.5,0.01,-0.25])"), 1u);
  EXPECT_EQ(occurrences(page, "札幌市"), 1u);
  EXPECT_EQ(occurrences(page, "import { CSS2DRenderer, CSS2DObject } from "), 1u);
  EXPECT_EQ(occurrences(page, "renderer.render(scene, camera); updateAnnotation(); }"), 1u);
  EXPECT_EQ(occurrences(page, "  annotate(meshes, sea, clip);\n  draw();"), 1u);
  EXPECT_EQ(occurrences(page, "const annotations = [labelsPart];"), 1u);

  PageLegend legend;
  legend.exaggeration = "vertical exaggeration \u00d771";
  legend.heading = "</script>";
  legend.ramp = {"#000000", "#ffffff"};
  legend.ticks = {{0, "0"}, {0.5, "1,000"}};
  const std::string both =
      htmlPage("map", "abc", view, modules, pageAnnotation({{"Paris", {0, 0, 0}}}, &legend));
  EXPECT_EQ(occurrences(both, "</script>"), occurrences(plain, "</script>") + 2);
  EXPECT_EQ(occurrences(both, R"("heading":"\u003c/script>")"), 1u);
  EXPECT_EQ(occurrences(both, R"("ticks":[[0.0,"0"],[0.5,"1,000"]])"), 1u);
  EXPECT_EQ(occurrences(both, "const annotations = [legendPart, labelsPart];"), 1u)
      << "the legend first: the labels keep clear of it";
  const std::string alone = htmlPage("map", "abc", view, modules, pageAnnotation({}, &legend));
  EXPECT_EQ(occurrences(alone, "CSS2DRenderer"), 0u);
  EXPECT_EQ(occurrences(alone, "const annotations = [legendPart];"), 1u);
}

TEST(WithBareImports, RelativeImportsNameTheModulesTheyReach) {
  struct Case {
    std::string file;
    std::string source;
    std::string rewritten;
  };
  const Case cases[] = {
      {"build/three.module.js", "import { A } from './three.core.js';",
       "import { A } from 'three/build/three.core.js';"},
      {"build/three.module.js", "export{A}from\"./three.core.js\";",
       "export{A}from\"three/build/three.core.js\";"},
      {"examples/jsm/loaders/GLTFLoader.js",
       "import {\n  Mesh\n} from 'three';\nimport { clone } from '../utils/SkeletonUtils.js';",
       "import {\n  Mesh\n} from 'three';\nimport { clone } from "
       "'three/addons/utils/SkeletonUtils.js';"},
      {"examples/jsm/loaders/GLTFLoader.js",
       "import { t } from\n  '../../jsm/utils/BufferGeometryUtils.js';",
       "import { t } from\n  'three/addons/utils/BufferGeometryUtils.js';"},
      {"examples/jsm/controls/OrbitControls.js",
       "import { B } from '../../../build/three.module.js';", "import { B } from 'three';"},
      // Not imports: another word ending in "from", Array.from, a string after it.
      {"build/three.core.js", "const datafrom './x.js'; Array.from('./y.js'); from = './z.js';",
       "const datafrom './x.js'; Array.from('./y.js'); from = './z.js';"},
  };
  for (const Case& c : cases) EXPECT_EQ(withBareImports(c.source, c.file), c.rewritten) << c.source;
}

TEST(WithBareImports, AModuleThePageDoesNotHoldIsRefused) {
  struct Case {
    std::string file;
    std::string source;
    std::string message;
  };
  const Case cases[] = {
      {"examples/jsm/loaders/GLTFLoader.js", "import { D } from '../libs/draco.js';",
       "examples/jsm/loaders/GLTFLoader.js imports ../libs/draco.js, a module that the page does "
       "not hold"},
      {"build/three.module.js", "import { E } from '../../outside.js';",
       "build/three.module.js imports ../../outside.js, a module that the page does not hold"},
  };
  for (const Case& c : cases) {
    try {
      withBareImports(c.source, c.file);
      ADD_FAILURE() << "no error for " << c.source;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST(MapTitle, TheBordersNameElseTheFoldersName) {
  struct Case {
    std::string border;  // the border file's content; "" for no file
    std::string title;   // "" for the folder's own name
  };
  const Case cases[] = {
      {R"({"type":"FeatureCollection","features":[{"properties":{"name":"Italia"}}]})", "Italia"},
      {R"({"features":[{"properties":{"name":"</title>"}}]})", "</title>"},
      {R"({"features":[{"properties":{"name":"  "}}]})", ""},
      {R"({"features":[{"properties":{"name":7}}]})", ""},
      {R"({"features":[{"properties":{}}]})", ""},
      {R"({"features":[]})", ""},
      {R"({"features":[{"properties":{"name":"cut)", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    const std::string folder = makeTempFolder();
    if (!c.border.empty()) writeFile(folder, "fra.geo.json", c.border);
    const std::string name = folder.substr(folder.rfind('/') + 1);
    EXPECT_EQ(mapTitle(folder), c.title.empty() ? name : c.title) << c.border;
    EXPECT_EQ(mapTitle(folder + "/."), c.title.empty() ? name : c.title)
        << "a path not given whole";
  }
  EXPECT_EQ(mapTitle("/"), "relief map") << "the root has no name";
}

// The package as the page holds it must be the pinned release, module by
// module: one cut short, replaced or of another version is refused, naming it.
TEST(PageModules, OnlyThePinnedReleaseIsHeld) {
  const std::string pinned = builtThree;
  const PageModules modules = pageModules(pinned);
  EXPECT_EQ(modules.version, "0.188.0");
  EXPECT_NE(modules.importMap.find("\"three/addons/controls/OrbitControls.js\""),
            std::string::npos);

  const auto copy = [&pinned] {
    const std::string folder = makeTempFolder();
    std::filesystem::copy(pinned, folder, std::filesystem::copy_options::recursive);
    return folder;
  };
  const std::string notPinned = "not three.js 0.188.0's (scripts/setup installs that release)";
  struct Case {
    const char* what;
    const char* file;  // in the package
    std::function<void(const std::string& path)> change;
    std::string said;  // after the path
  };
  const Case cases[] = {
      {"a module cut short", "build/three.core.js",
       [](const std::string& path) {
         std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
       },
       ": another module, " + notPinned},
      {"a module with a line more", "examples/jsm/loaders/GLTFLoader.js",
       [](const std::string& path) { std::ofstream(path, std::ios::app) << "alert(1);\n"; },
       ": another module, " + notPinned},
      {"another version", "package.json",
       [](const std::string& path) {
         std::ofstream(path) << R"({"name":"three","version":"6.6.6"})";
       },
       ": three.js 6.6.6, " + notPinned},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = copy();
    c.change(folder + "/" + c.file);
    try {
      pageModules(folder);
      ADD_FAILURE() << "held";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), folder + "/" + c.file + c.said);
    }
  }
}

TEST(PageSize, AHeavyPageIsSaid) {
  EXPECT_EQ(pageSizeNote(19535642), "");
  EXPECT_EQ(pageSizeNote(heavyPageBytes), "");
  EXPECT_EQ(pageSizeNote(132400000),
            "the page is 132.4 MB, past the 50 MB that browsers open with ease: it may take long "
            "to open, or not open at all; fewer towns make a lighter page");
}

}  // namespace
