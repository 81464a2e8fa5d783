// Guards the web page's text: base64 against RFC 4648's vectors and every
// byte value, the title escaped so that no name can open a tag or an
// attribute and control characters become spaces, the template's markers
// replaced once (a title that reads like a marker stays text), the three.js
// modules' relative imports rewritten to the names of the modules they reach
// and a module the page does not hold refused, and the title taken from the
// border's name or else from the folder.
#include "export/html_page.h"

#include <gtest/gtest.h>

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
  };
  for (const Case& c : cases) EXPECT_EQ(htmlText(c.text), c.html) << c.text;
}

TEST(HtmlPage, MarkersAreReplacedOnceAndTheTitleStaysText) {
  const PageModules modules{R"({"imports":{}})", "0"};
  const std::string page = htmlPage("@GLB@ <b>", "abc", {-1.5, 0.9, 1.0}, modules);
  EXPECT_EQ(occurrences(page, "<title>@GLB@ &lt;b&gt;</title>"), 1u);
  EXPECT_EQ(occurrences(page, "<h1>@GLB@ &lt;b&gt;</h1>"), 1u);
  EXPECT_EQ(occurrences(page, ">YWJj</script>"), 1u) << "the glb's bytes in base64, once";
  EXPECT_EQ(occurrences(page, R"(<script type="importmap">{"imports":{}}</script>)"), 1u);
  EXPECT_EQ(occurrences(page, R"({"azimuth":-1.5,"distance":1.0,"elevation":0.9})"), 1u);
  EXPECT_EQ(
      occurrences(page, "@IMPORTS@") + occurrences(page, "@VIEW@") + occurrences(page, "@TITLE@"),
      0u);
  EXPECT_EQ(occurrences(page, "content=\"default-src 'none';"), 1u)
      << "the policy that forbids loads from outside";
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

}  // namespace
