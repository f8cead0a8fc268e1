// The example scenes (examples/, laid out by the build) as the engine draws them: each
// is played headless on the fixed clock and one frame of the capture, halved each
// way, is compared with the picture in its folder, which is also the one the gallery
// and the tutorial show. A test never writes a reference: it leaves its result in
// build/pictures/NAME.png (and, when the pictures differ, NAME.diff.png beside it),
// and tools/update-pictures.sh copies results over the references on purpose.
// Every example is also read by --check, which must find nothing.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "e2e_util.h"
#include "private_display.h"
#include "tests/support/capacity.h"

namespace {

struct Example {
    const char* name;
    const char* folder;      // laid out by the build
    const char* reference;   // examples/NAME/picture.png
    int frame, slots, lights, textures;
    std::vector<const char*> files;
};

void PrintTo(const Example& ex, std::ostream* os) { *os << ex.name; }

const std::vector<Example> kExamples = {
#include "example_table.inc"
};

// The capture size and the stored pictures: small enough to keep in the repository
// and to play every example in each CI stage, large enough to show each effect.
constexpr int kCaptureWidth = 600, kCaptureHeight = 400, kReduce = 2;
// A pixel counts as changed when a channel is off by more than kTolerance (llvmpipe
// releases round edges a little differently, and the references' palette is a few
// levels off here and there); a picture fails when more than kChangedShare of its
// pixels changed. A picture moved by one pixel row fails.
constexpr int kTolerance = 24;
constexpr double kChangedShare = 0.0025;

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;   // rows from the top
    uint8_t* at(int x, int y) { return &rgb[3 * (size_t(y) * width + x)]; }
    const uint8_t* at(int x, int y) const { return &rgb[3 * (size_t(y) * width + x)]; }
};

bool loadPicture(const fs::path& path, Picture& p) {
    FIBITMAP* file = FreeImage_Load(FIF_PNG, path.c_str(), 0);
    if (!file) return false;
    FIBITMAP* img = FreeImage_ConvertTo24Bits(file);
    FreeImage_Unload(file);
    if (!img) return false;
    p.width = int(FreeImage_GetWidth(img));
    p.height = int(FreeImage_GetHeight(img));
    p.rgb.assign(size_t(p.width) * p.height * 3, 0);
    for (int y = 0; y < p.height; ++y) {
        const BYTE* row = FreeImage_GetScanLine(img, p.height - 1 - y);
        for (int x = 0; x < p.width; ++x) {
            uint8_t* c = p.at(x, y);
            c[0] = row[3 * x + FI_RGBA_RED];
            c[1] = row[3 * x + FI_RGBA_GREEN];
            c[2] = row[3 * x + FI_RGBA_BLUE];
        }
    }
    FreeImage_Unload(img);
    return true;
}

// `palette`: 256 colours (Wu's quantiser), as the references are kept: a third of
// the bytes, and within a few levels of the picture almost everywhere.
bool savePicture(const fs::path& path, const Picture& p, bool palette) {
    FIBITMAP* img = FreeImage_Allocate(p.width, p.height, 24);
    if (!img) return false;
    for (int y = 0; y < p.height; ++y) {
        BYTE* row = FreeImage_GetScanLine(img, p.height - 1 - y);
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = p.at(x, y);
            row[3 * x + FI_RGBA_RED] = c[0];
            row[3 * x + FI_RGBA_GREEN] = c[1];
            row[3 * x + FI_RGBA_BLUE] = c[2];
        }
    }
    if (palette) {
        FIBITMAP* few = FreeImage_ColorQuantizeEx(img, FIQ_WUQUANT, 256);
        FreeImage_Unload(img);
        if (!few) return false;
        img = few;
    }
    const bool ok = FreeImage_Save(FIF_PNG, img, path.c_str(), PNG_Z_BEST_COMPRESSION);
    FreeImage_Unload(img);
    return ok;
}

// Each pixel the mean of a k × k block.
Picture reduced(const Picture& p, int k) {
    Picture r;
    r.width = p.width / k;
    r.height = p.height / k;
    r.rgb.assign(size_t(r.width) * r.height * 3, 0);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                int sum = 0;
                for (int dy = 0; dy < k; ++dy)
                    for (int dx = 0; dx < k; ++dx) sum += p.at(x * k + dx, y * k + dy)[ch];
                r.at(x, y)[ch] = static_cast<uint8_t>((sum + k * k / 2) / (k * k));
            }
    return r;
}

int difference(const uint8_t* a, const uint8_t* b) {
    int d = 0;
    for (int ch = 0; ch < 3; ++ch) d = std::max(d, std::abs(int(a[ch]) - int(b[ch])));
    return d;
}

// Reference, result and the changed pixels side by side: the changes in red over a
// dim grey copy of the reference.
Picture differenceImage(const Picture& ref, const Picture& got) {
    Picture d;
    d.width = ref.width * 3;
    d.height = ref.height;
    d.rgb.assign(size_t(d.width) * d.height * 3, 0);
    for (int y = 0; y < ref.height; ++y)
        for (int x = 0; x < ref.width; ++x) {
            const uint8_t *a = ref.at(x, y), *b = got.at(x, y);
            std::copy(a, a + 3, d.at(x, y));
            std::copy(b, b + 3, d.at(ref.width + x, y));
            uint8_t* m = d.at(2 * ref.width + x, y);
            const int grey = (a[0] + a[1] + a[2]) / 9, off = difference(a, b);
            if (off > kTolerance) {
                m[0] = 255;
                m[1] = m[2] = static_cast<uint8_t>(grey / 2);
            } else {
                m[0] = static_cast<uint8_t>(std::min(255, grey + off * 2));
                m[1] = m[2] = static_cast<uint8_t>(grey);
            }
        }
    return d;
}

// The example's own files only: what earlier runs left in its build folder
// (screenshots, captures, a bake's gfx file) must not change the picture.
bool copyExample(const Example& ex, const fs::path& data) {
    for (const char* f : ex.files) {
        std::error_code ec;
        fs::copy_file(fs::path(ex.folder) / f, data / f, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            ADD_FAILURE() << ex.folder << f << ": " << ec.message() << " (is the example laid out? build examples_data)";
            return false;
        }
    }
    return true;
}

class Examples : public ProgramRun, public ::testing::WithParamInterface<Example> {};

TEST_P(Examples, CheckFindsNothing) {
    const Example& ex = GetParam();
    ASSERT_TRUE(copyExample(ex, data));
    RunResult r = run({"--check", data.string()}, 20000, nullptr, ":9999");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_P(Examples, PictureMatchesTheReference) {
    const Example& ex = GetParam();
    VALDRIN_NEEDS_SLOTS(ex.slots, kTableSlots, "element");
    VALDRIN_NEEDS_SLOTS(ex.lights, kLightSlots, "light");
    VALDRIN_NEEDS_SLOTS(ex.textures, kTextureSlots, "texture");
    ASSERT_TRUE(copyExample(ex, data));
    const std::string frames = std::to_string(ex.frame);
    RunResult r = run({"--size", std::to_string(kCaptureWidth) + "x" + std::to_string(kCaptureHeight), "--capture",
                       frames, "--from", frames, data.string()},
                      240000);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    // Script errors go to standard output: a scene that stopped half way is no picture.
    ASSERT_EQ(r.out, "") << r.err;
    char name[32];
    snprintf(name, sizeof name, "frame%04d.png", ex.frame);
    Picture frame;
    ASSERT_TRUE(loadPicture(data / "capture" / name, frame)) << "no " << name << "\n" << r.err;
    ASSERT_EQ(frame.width, kCaptureWidth);
    ASSERT_EQ(frame.height, kCaptureHeight);
    const Picture got = reduced(frame, kReduce);

    const fs::path results = VALDRIN_PICTURES_DIR;
    fs::create_directories(results);
    const fs::path result = results / (std::string(ex.name) + ".png");
    const fs::path diff = results / (std::string(ex.name) + ".diff.png");
    fs::remove(diff);
    ASSERT_TRUE(savePicture(result, got, true)) << result;

    Picture ref;
    ASSERT_TRUE(loadPicture(ex.reference, ref))
        << "no reference picture " << ex.reference << "; the result is " << result
        << "; tools/update-pictures.sh " << ex.name << " makes it the reference";
    ASSERT_EQ(ref.width, got.width) << ex.reference;
    ASSERT_EQ(ref.height, got.height) << ex.reference;
    long changed = 0;
    int worst = 0;
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x) {
            const int off = difference(ref.at(x, y), got.at(x, y));
            worst = std::max(worst, off);
            changed += off > kTolerance;
        }
    const long allowed = static_cast<long>(kChangedShare * got.width * got.height);
    if (changed > allowed) {
        savePicture(diff, differenceImage(ref, got), false);
        ADD_FAILURE() << ex.name << ": " << changed << " of " << got.width * got.height
                      << " pixels differ by more than " << kTolerance << " (at most " << allowed
                      << " may; the largest difference is " << worst << ")\n  reference:  " << ex.reference
                      << "\n  result:     " << result.string() << "\n  difference: " << diff.string()
                      << " (reference | result | changed pixels in red)"
                      << "\n  a change meant to be: tools/update-pictures.sh " << ex.name;
    }
}

// The tutorial's key step, which no headless picture can show: in a window on a
// display of its own, N turns the sky from day to dusk and M back. A screenshot (G)
// follows each press until one shows the sky asked for; G is then the last key, but
// the script keeps what it saw of N or M, if it looked in between.
class ExampleKeys : public ProgramRun {};

TEST_F(ExampleKeys, NBringsDuskAndMTheDayInTheTutorialsKeyStep) {
    const auto ex = std::find_if(kExamples.begin(), kExamples.end(),
                                 [](const Example& x) { return std::string(x.name) == "tutorial-3-key"; });
    ASSERT_NE(ex, kExamples.end());
    VALDRIN_NEEDS_SLOTS(ex->slots, kTableSlots, "element");
    ASSERT_TRUE(copyExample(*ex, data));
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    const Rgb8 day{140, 178, 230}, dusk{89, 51, 77};
    Rgb8 atDusk, atDay;
    int shots = 0;
    RunResult r = run({data.string()}, 30000,
                      [&](pid_t pid) {
                          const std::string w = display.waitForWindow(pid);
                          ASSERT_FALSE(w.empty());
                          // Presses the key, then takes screenshots until the sky (pixel
                          // 600, 10) is as wanted, for at most 40 rounds.
                          auto pressUntil = [&](const char* key, const Rgb8& want) {
                              Rgb8 seen;
                              for (int round = 0; round < 40 && !near(seen, want); ++round) {
                                  display.xdotool("key --window " + w + " " + key);
                                  const fs::path shot = data / ("screen" + std::to_string(++shots) + ".png");
                                  display.xdotool("key --window " + w + " g");
                                  for (int t = 0; t < 5000 && pngPixel(shot, 600, 10).r < 0; t += 20)
                                      std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                  seen = pngPixel(shot, 600, 10);
                              }
                              return seen;
                          };
                          atDusk = pressUntil("n", dusk);
                          atDay = pressUntil("m", day);
                          display.xdotool("key --window " + w + " Escape");
                      },
                      display.name());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(near(atDusk, dusk)) << atDusk << " after " << shots << " screenshots";
    EXPECT_TRUE(near(atDay, day)) << atDay << " after " << shots << " screenshots";
}

std::string exampleName(const ::testing::TestParamInfo<Example>& info) {
    std::string n = info.param.name;
    std::replace(n.begin(), n.end(), '-', '_');
    return n;
}

INSTANTIATE_TEST_SUITE_P(Scenes, Examples, ::testing::ValuesIn(kExamples), exampleName);

}  // namespace
