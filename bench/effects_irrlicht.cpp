// The peer for bench_effects_peer: the scenes of effect_scenes.h drawn by Irrlicht 1.8
// through its public API, with the engine's picture (1200 × 800, 4 samples, 16-bit
// depth, 8-bit stencil, the same camera and textures):
//   0 ten particle system nodes, each given the engine's 1,000 particles by an
//     emitter that hands them over once (additive, texture alpha × vertex colour)
//   1 its sky box node with the six 512 × 512 faces
//   2 its water surface node over a 64 × 64 vertex hill plane mesh
// Irrlicht's world is left-handed: every position is mirrored in z.
//   bench_effects_irrlicht [seconds] [scene] [screenshot prefix]
#include <GL/gl.h>
#include <irrlicht/irrlicht.h>

#include <cstdlib>
#include <string>

#include "effect_scenes.h"
#include "object_scenes.h"

using namespace irr;

namespace {

// Hands the given particles over at the first call, never again; they live for ever.
class FixedEmitter : public scene::IParticleEmitter {
  public:
    // Takes the batch by move; emitt hands out a pointer into this vector's storage, so the vector
    // is never resized after construction.
    explicit FixedEmitter(std::vector<scene::SParticle> particles) : batch(std::move(particles)) {}
    // On the first call, every particle's startTime is set to the current time and the whole batch
    // is returned through out. Every later call returns 0, so the node never gets another birth.
    s32 emitt(u32 now, u32, scene::SParticle*& out) override {
        if (given) return 0;
        given = true;
        for (scene::SParticle& p : batch) p.startTime = now;
        out = batch.data();
        return s32(batch.size());
    }
    // Direction, colour and size are stored only so the getters return what was set. The rate,
    // life-time and angle setters are ignored, because the particles arrive fully formed.
    void setDirection(const core::vector3df& d) override { direction = d; }
    void setMinParticlesPerSecond(u32) override {}
    void setMaxParticlesPerSecond(u32) override {}
    // The minimum and maximum start colours share one field, so whichever setter runs last wins.
    // The same holds for the sizes below.
    void setMinStartColor(const video::SColor& c) override { colour = c; }
    void setMaxStartColor(const video::SColor& c) override { colour = c; }
    void setMaxStartSize(const core::dimension2df& s) override { size = s; }
    void setMinStartSize(const core::dimension2df& s) override { size = s; }
    void setMinLifeTime(u32) override {}
    void setMaxLifeTime(u32) override {}
    void setMaxAngleDegrees(s32) override {}
    const core::vector3df& getDirection() const override { return direction; }
    u32 getMinParticlesPerSecond() const override { return 0; }
    u32 getMaxParticlesPerSecond() const override { return 0; }
    const video::SColor& getMinStartColor() const override { return colour; }
    const video::SColor& getMaxStartColor() const override { return colour; }
    const core::dimension2df& getMaxStartSize() const override { return size; }
    const core::dimension2df& getMinStartSize() const override { return size; }
    u32 getMinLifeTime() const override { return 0; }
    u32 getMaxLifeTime() const override { return 0; }
    s32 getMaxAngleDegrees() const override { return 0; }

  private:
    std::vector<scene::SParticle> batch;
    // Set by the first emitt and never cleared, so the batch is handed over at most once per
    // emitter.
    bool given = false;
    core::vector3df direction;
    video::SColor colour;
    core::dimension2df size;
};

// Makes a driver texture named name from tightly packed edge × edge pixels. p must hold
// edge·edge·4 bytes in RGBA order when alpha is set, and edge·edge·3 bytes in RGB order otherwise.
video::ITexture* textureOf(video::IVideoDriver* driver, const char* name, const std::vector<uint8_t>& p, int edge,
                           bool alpha) {
    video::IImage* image;
    if (alpha) {
        // A8R8G8B8 is a little-endian word: blue, green, red, alpha in memory.
        std::vector<uint8_t> bgra(p.size());
        // Swaps bytes 0 and 2 of each 4-byte pixel. For example, RGBA (255, 128, 0, 200) becomes
        // 0, 128, 255, 200.
        for (size_t i = 0; i < p.size(); i += 4) {
            bgra[i] = p[i + 2];
            bgra[i + 1] = p[i + 1];
            bgra[i + 2] = p[i];
            bgra[i + 3] = p[i + 3];
        }
        // With ownForeignMemory false, the image copies the pixels, so the local bgra buffer may
        // go away at the end of this block.
        image = driver->createImageFromData(video::ECF_A8R8G8B8, core::dimension2d<u32>(u32(edge), u32(edge)),
                                            bgra.data(), false, true);
    } else {
        // The API takes a non-const pointer. The image copies the data here too, so p is not kept.
        image = driver->createImageFromData(video::ECF_R8G8B8, core::dimension2d<u32>(u32(edge), u32(edge)),
                                            const_cast<uint8_t*>(p.data()), false, true);
    }
    // The image came from a create call, so the caller owns one reference and drops it once the
    // driver has made the texture.
    video::ITexture* t = driver->addTexture(name, image);
    image->drop();
    return t;
}

// The engine's texture filtering: trilinear, mipmapped.
void filterLikeTheEngine(scene::ISceneNode* node) {
    // Lighting is off, so the colour comes from the texture and the vertex colours alone. Bilinear
    // is cleared before trilinear is set, so only trilinear filtering applies.
    node->setMaterialFlag(video::EMF_LIGHTING, false);
    node->setMaterialFlag(video::EMF_BILINEAR_FILTER, false);
    node->setMaterialFlag(video::EMF_TRILINEAR_FILTER, true);
}

// Reads the back buffer, so it must run after drawAll and before endScene swaps that buffer away.
void writePicture(video::IVideoDriver* driver, const std::string& path) {
    const int w = bench::kWidth, h = bench::kHeight;
    std::vector<uint8_t> rows(size_t(w) * h * 3), flipped(rows.size());
    // A pack alignment of 1 makes each row exactly w·3 bytes with no padding, matching the buffer
    // size for any width.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    // glReadPixels gives bottom-up rows and the image wants top-down rows. With h = 800, output
    // row 0 takes source row 799.
    for (int y = 0; y < h; ++y) std::copy_n(&rows[size_t(h - 1 - y) * w * 3], w * 3, &flipped[size_t(y) * w * 3]);
    video::IImage* image =
        driver->createImageFromData(video::ECF_R8G8B8, core::dimension2d<u32>(u32(w), u32(h)), flipped.data(), false);
    driver->writeImageToFile(image, path.c_str());
    image->drop();
}

}  // namespace

int main(int argc, char** argv) {
    // The defaults are 3 seconds per scene, scene −1 (meaning every scene) and an empty prefix
    // (meaning no pictures).
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const int only = argc > 2 ? std::atoi(argv[2]) : -1;
    const std::string shot = argc > 3 ? argv[3] : "";

    SIrrlichtCreationParameters params;
    params.DriverType = video::EDT_OPENGL;
    params.WindowSize = core::dimension2d<u32>(bench::kWidth, bench::kHeight);
    params.Bits = 32;
    params.WithAlphaChannel = true;
    params.ZBufferBits = 16;
    params.Stencilbuffer = true;
    params.AntiAlias = 4;
    // Vsync is off, so frame times are not held to the display refresh.
    params.Vsync = false;
    IrrlichtDevice* device = createDeviceEx(params);
    if (!device) return 1;
    device->getLogger()->setLogLevel(ELL_NONE);
    video::IVideoDriver* driver = device->getVideoDriver();
    scene::ISceneManager* smgr = device->getSceneManager();
    // The sample count actually granted is read from GL and printed with each scene, since it can
    // differ from the 4 requested.
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);

    scene::ICameraSceneNode* camera = smgr->addCameraSceneNode(nullptr, core::vector3df(0, 0, 0));
    // A field of view of π/3 radians, that is 60°.
    camera->setFOV(float(M_PI / 3));
    camera->setAspectRatio(float(bench::kWidth) / bench::kHeight);
    camera->setNearValue(1);
    camera->setFarValue(80000);
    // Converts the engine's two turn angles into forward and up vectors, then mirrors their z. The
    // camera sits at the origin, so a target at f points the view along f.
    auto turn = [&](const float t[2]) {
        float f[3], u[3];
        bench::cameraDirections(t, f, u);
        camera->setTarget(core::vector3df(f[0], f[1], -f[2]));
        camera->setUpVector(core::vector3df(u[0], u[1], -u[2]));
    };

    // Each scene is built, measured, optionally captured and then torn down before the next one
    // starts.
    for (int k = 0; k < bench::kEffectScenes; ++k) {
        if (only >= 0 && k != only) continue;
        std::vector<scene::ISceneNode*> nodes;
        // Resets the view straight ahead, because the sky and water scenes leave the camera
        // turned.
        const float ahead[2] = {0, 0};
        turn(ahead);
        if (k == 0) {
            video::ITexture* puff = textureOf(driver, "puff", bench::puffPixels(), 64, true);
            const std::vector<float> at = bench::particlePositions();
            const float* c = bench::kParticleColour;
            // Adding 0.5 before truncating rounds each channel. For example, 0.6 gives 153.5,
            // which becomes 153.
            const video::SColor colour(255, u32(c[0] * 255 + 0.5f), u32(c[1] * 255 + 0.5f), u32(c[2] * 255 + 0.5f));
            for (int e = 0; e < bench::kEmitters; ++e) {
                std::vector<scene::SParticle> batch(bench::kParticlesEach);
                for (int i = 0; i < bench::kParticlesEach; ++i) {
                    scene::SParticle& p = batch[size_t(i)];
                    // Positions are three floats per particle, with emitters in sequence. With
                    // 1,000 each, emitter 2's particle 5 starts at float 3·2005 = 6015.
                    const float* q = &at[3 * (size_t(e) * bench::kParticlesEach + i)];
                    p.pos.set(q[0], q[1], -q[2]);
                    // Zero velocity keeps each particle where it was born.
                    p.vector = p.startVector = core::vector3df(0, 0, 0);
                    // The largest u32 time, so no particle ever reaches its end time.
                    p.endTime = 0xffffffffu;
                    p.color = p.startColor = colour;
                    p.size = p.startSize = core::dimension2df(2 * bench::kParticleSize, 2 * bench::kParticleSize);
                }
                // false asks for no default emitter; FixedEmitter is the only source of particles.
                scene::IParticleSystemSceneNode* ps = smgr->addParticleSystemSceneNode(false);
                auto* emitter = new FixedEmitter(std::move(batch));
                // setEmitter takes its own reference, so the one from new is dropped and the node
                // alone keeps the emitter.
                ps->setEmitter(emitter);
                emitter->drop();
                filterLikeTheEngine(ps);
                // Depth writes are off, so overlapping additive particles do not hide one another.
                ps->setMaterialFlag(video::EMF_ZWRITE_ENABLE, false);
                ps->setMaterialTexture(0, puff);
                ps->setMaterialType(video::EMT_ONETEXTURE_BLEND);
                // The engine's additive blending: source alpha (texture × colour), one.
                ps->getMaterial(0).MaterialTypeParam =
                    video::pack_textureBlendFunc(video::EBF_SRC_ALPHA, video::EBF_ONE, video::EMFN_MODULATE_1X,
                                                 video::EAS_TEXTURE | video::EAS_VERTEX_COLOR);
                nodes.push_back(ps);
            }
        }
        if (k == 1) {
            video::ITexture* face[6];
            for (int f = 0; f < 6; ++f)
                face[f] = textureOf(driver, ("sky" + std::to_string(f)).c_str(), bench::skyPixels(f), bench::kSkyEdge,
                                    false);
            // Engine order: top, bottom, left, right, back (+z), front (−z). Mirrored in
            // z, the engine's front is ahead of Irrlicht's camera and its left and
            // right faces trade places (checked by the screenshots).
            scene::ISceneNode* sky = smgr->addSkyBoxSceneNode(face[0], face[1], face[3], face[2], face[4], face[5]);
            filterLikeTheEngine(sky);
            nodes.push_back(sky);
            // Turns the view last, after the sky node exists.
            turn(bench::kSkyTurn);
        }
        if (k == 2) {
            video::ITexture* checker = textureOf(driver, "checker", bench::texturePixels(), 256, false);
            // A grid of N vertices per side has N − 1 tiles, for example 64 vertices give 63
            // tiles.
            const int tiles = bench::kWaterGrid - 1;
            // The arguments are tile size, tile count, no material, a hill height of 0 (a flat
            // plane), no hill count, and the texture repeat count.
            scene::IAnimatedMesh* plane = smgr->addHillPlaneMesh(
                "water", core::dimension2df(bench::kWaterSpacing, bench::kWaterSpacing),
                core::dimension2du(u32(tiles), u32(tiles)), nullptr, 0, core::dimension2df(0, 0),
                core::dimension2df(bench::kWaterRepeat, bench::kWaterRepeat));
            const float* c = bench::kWaterCentre;
            // The arguments are wave height (half of kWaterWave), wave speed 300, wave length 10,
            // no parent, id −1, and the centre mirrored in z.
            scene::ISceneNode* water = smgr->addWaterSurfaceSceneNode(plane->getMesh(0), bench::kWaterWave / 2, 300,
                                                                      10, nullptr, -1, core::vector3df(c[0], c[1], -c[2]));
            water->setMaterialTexture(0, checker);
            filterLikeTheEngine(water);
            nodes.push_back(water);
            turn(bench::kWaterTurn);
        }
        auto frame = [&] {
            // run() handles window events. beginScene clears colour and depth to opaque black.
            device->run();
            driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
            smgr->drawAll();
            driver->endScene();
        };
        const bench::FrameTimes t = bench::measureFrames(frame, seconds);
        if (!shot.empty()) {
            // Draws one extra frame outside the timing so the picture can be read before endScene
            // swaps the buffers.
            device->run();
            driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
            smgr->drawAll();
            writePicture(driver, shot + std::to_string(k) + ".png");
            driver->endScene();
        }
        printf("irrlicht %-24s %8.2f ms/frame  %7.2f ms cpu  %7.2f ms all-cpu  (%d samples)\n",
               bench::kEffectSceneNames[k], t.wall, t.cpu, t.all, samples);
        fflush(stdout);
        // Removing the nodes and every texture leaves the next scene to start empty.
        for (scene::ISceneNode* n : nodes) n->remove();
        driver->removeAllTextures();
    }
    device->drop();
    return 0;
}
