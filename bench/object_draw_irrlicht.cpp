// The peer for bench_object_draw: the three scenes of object_scenes.h drawn by the
// Irrlicht 1.8 engine through its public API (a scene node per object, its
// scene manager's culling and drawing), with the engine's picture: 1200 × 800,
// 4 samples, 16-bit depth, 8-bit stencil, unlit, back faces culled, the trilinear
// 2× anisotropic checker texture, a 60° camera from 1 to 80,000.
// Irrlicht's world is left-handed: every position and matrix is mirrored in z
// (z → −z), which shows the same picture.
#include <GL/gl.h>
#include <irrlicht/irrlicht.h>

#include <cstdlib>
#include <string>

#include "object_scenes.h"

using namespace irr;

namespace {

// translate, then rotate about x, then y (the engine's placement), as a
// column-major matrix mirrored in z on both sides.
core::matrix4 mirroredPlacement(const bench::Placed& p) {
    const double ax = p.rot[0] * M_PI / 180, ay = p.rot[1] * M_PI / 180;
    const float cx = float(std::cos(ax)), sx = float(std::sin(ax)), cy = float(std::cos(ay)),
                sy = float(std::sin(ay));
    float m[16] = {cy, sx * sy, -cx * sy, 0, 0, cx, sx, 0, sy, -sx * cy, cx * cy, 0, p.pos[0], p.pos[1], p.pos[2], 1};
    // Element (row, column) is at column * 4 + row; the mirror negates row 2 and column 2.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if ((r == 2) != (c == 2)) m[c * 4 + r] = -m[c * 4 + r];
    core::matrix4 out;
    out.setM(m);
    return out;
}

// Vertices mirrored in z. Irrlicht takes clockwise triangles as front faces, so
// each triangle's winding is reversed.
scene::SMeshBuffer* bufferOf(const bench::Mesh& src) {
    auto* b = new scene::SMeshBuffer();
    const int n = src.vertices();
    b->Vertices.reallocate(u32(n));
    for (int i = 0; i < n; ++i) {
        const float* v = &src.v[3 * i];
        const float* nv = &src.n[3 * i];
        const float* t = &src.uv[2 * i];
        b->Vertices.push_back(video::S3DVertex(v[0], v[1], -v[2], nv[0], nv[1], -nv[2],
                                               video::SColor(255, 255, 255, 255), t[0], t[1]));
    }
    b->Indices.reallocate(u32(src.idx.size()));
    for (size_t i = 0; i + 2 < src.idx.size(); i += 3) {
        b->Indices.push_back(src.idx[i]);
        b->Indices.push_back(src.idx[i + 2]);
        b->Indices.push_back(src.idx[i + 1]);
    }
    b->recalculateBoundingBox();
    return b;
}

// The back buffer before the swap, as the engine's screenshots take it (the
// driver's own screenshot reads the front buffer, which Xvfb leaves black).
void writePicture(video::IVideoDriver* driver, const std::string& path) {
    const int w = bench::kWidth, h = bench::kHeight;
    std::vector<uint8_t> rows(size_t(w) * h * 3), flipped(rows.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    for (int y = 0; y < h; ++y) std::copy_n(&rows[size_t(h - 1 - y) * w * 3], w * 3, &flipped[size_t(y) * w * 3]);
    video::IImage* image =
        driver->createImageFromData(video::ECF_R8G8B8, core::dimension2d<u32>(u32(w), u32(h)), flipped.data(), false);
    driver->writeImageToFile(image, path.c_str());
    image->drop();
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const int only = argc > 2 ? std::atoi(argv[2]) : -1;  // one scene (0, 1, 2) or all
    const std::string shot = argc > 3 ? argv[3] : "";     // screenshot prefix, optional

    SIrrlichtCreationParameters params;
    params.DriverType = video::EDT_OPENGL;
    params.WindowSize = core::dimension2d<u32>(bench::kWidth, bench::kHeight);
    params.Bits = 32;
    params.WithAlphaChannel = true;
    params.ZBufferBits = 16;
    params.Stencilbuffer = true;
    params.AntiAlias = 4;
    params.Vsync = false;
    IrrlichtDevice* device = createDeviceEx(params);
    if (!device) return 1;
    device->getLogger()->setLogLevel(ELL_NONE);
    video::IVideoDriver* driver = device->getVideoDriver();
    scene::ISceneManager* smgr = device->getSceneManager();
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);

    std::vector<uint8_t> pixels = bench::texturePixels();
    video::IImage* image = driver->createImageFromData(video::ECF_R8G8B8, core::dimension2d<u32>(256, 256),
                                                       pixels.data(), false, false);
    video::ITexture* texture = driver->addTexture("checker", image);
    image->drop();

    scene::ICameraSceneNode* camera =
        smgr->addCameraSceneNode(nullptr, core::vector3df(0, 0, 0), core::vector3df(0, 0, 1));
    camera->setFOV(float(M_PI / 3));
    camera->setAspectRatio(float(bench::kWidth) / bench::kHeight);
    camera->setNearValue(1);
    camera->setFarValue(80000);

    const std::vector<bench::Scene> scenes = bench::makeScenes();
    for (int k = 0; k < int(scenes.size()); ++k) {
        if (only >= 0 && k != only) continue;
        const bench::Scene& s = scenes[k];
        // One Irrlicht mesh per distinct mesh list, shared by the nodes that use it,
        // as the engine's scenes share their arrays.
        std::vector<scene::SMesh*> meshes;
        std::vector<scene::ISceneNode*> nodes;
        float worst = 0;
        for (const bench::Placed& p : s.objects) {
            scene::SMesh* mesh = nullptr;
            if (!meshes.empty() && p.meshes == s.objects[0].meshes) mesh = meshes[0];
            if (!mesh) {
                mesh = new scene::SMesh();
                for (const bench::Mesh* m : p.meshes) {
                    scene::SMeshBuffer* b = bufferOf(*m);
                    video::SMaterial& mat = b->Material;
                    mat.Lighting = false;
                    mat.BackfaceCulling = true;
                    mat.setTexture(0, texture);
                    mat.TextureLayer[0].BilinearFilter = false;
                    mat.TextureLayer[0].TrilinearFilter = true;
                    mat.TextureLayer[0].AnisotropicFilter = 2;
                    mesh->addMeshBuffer(b);
                    b->drop();
                }
                mesh->recalculateBoundingBox();
                meshes.push_back(mesh);
            }
            const core::matrix4 want = mirroredPlacement(p);
            scene::IMeshSceneNode* node = smgr->addMeshSceneNode(mesh, nullptr, -1, want.getTranslation(),
                                                                 want.getRotationDegrees());
            node->updateAbsolutePosition();
            // The node's own Euler angles must give back the placement.
            const core::matrix4& got = node->getAbsoluteTransformation();
            for (int i = 0; i < 16; ++i) worst = std::max(worst, std::fabs(got[i] - want[i]));
            nodes.push_back(node);
        }
        if (worst > 1e-4f) fprintf(stderr, "irrlicht: placement differs by %g\n", worst);

        auto frame = [&] {
            device->run();
            driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
            smgr->drawAll();
            driver->endScene();
        };
        const bench::FrameTimes t = bench::measureFrames(frame, seconds);
        if (!shot.empty()) {
            device->run();
            driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
            smgr->drawAll();
            writePicture(driver, shot + std::to_string(k) + ".png");
            driver->endScene();
        }
        printf("irrlicht %-24s %8.2f ms/frame  %7.2f ms cpu  %7.2f ms all-cpu  (%ld triangles, %d samples)\n", s.name, t.wall, t.cpu, t.all,
               s.triangles(), samples);
        for (scene::ISceneNode* n : nodes) n->remove();
        for (scene::SMesh* m : meshes) m->drop();
    }
    device->drop();
    return 0;
}
