// The peer of bench_shadow_volumes: the same scenes (shadow_scenes.h) with the stencil
// shadow volumes of Irrlicht 1.8 (Debian's libirrlicht-dev, used by this benchmark
// only): the same meshes, placements, texture, light and wall, 1200 × 800, 4 samples
// requested, 16-bit depth, 8-bit stencil, shadow colour alpha 0.6. Its default
// volumes (z-fail, with caps) and the depth-pass kind are both measured.
//   bench_shadow_irrlicht [seconds] [scene 0|2]
#include <GL/gl.h>
#include <irrlicht/irrlicht.h>

#include <cstdlib>

#include "shadow_scenes.h"

using namespace irr;

namespace {

// The engine's coordinates mirrored in z for a left-handed world: the camera at
// the origin looks down +z here.
core::vector3df at(float x, float y, float z) { return {x, y, -z}; }

scene::SMesh* meshOf(const std::vector<const bench::Mesh*>& parts) {
    auto* mesh = new scene::SMesh();
    for (const bench::Mesh* m : parts) {
        auto* buf = new scene::SMeshBuffer();
        for (int i = 0; i < m->vertices(); ++i)
            buf->Vertices.push_back(video::S3DVertex(at(m->v[3 * i], m->v[3 * i + 1], m->v[3 * i + 2]),
                                                     at(m->n[3 * i], m->n[3 * i + 1], m->n[3 * i + 2]),
                                                     video::SColor(255, 255, 255, 255), {m->uv[2 * i], m->uv[2 * i + 1]}));
        // Mirroring flips the winding: reversed so the same faces face outwards.
        for (size_t t = 0; t < m->idx.size(); t += 3) {
            buf->Indices.push_back(m->idx[t]);
            buf->Indices.push_back(m->idx[t + 2]);
            buf->Indices.push_back(m->idx[t + 1]);
        }
        buf->recalculateBoundingBox();
        mesh->addMeshBuffer(buf);
        buf->drop();
    }
    mesh->recalculateBoundingBox();
    return mesh;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const int only = argc > 2 ? std::atoi(argv[2]) : -1;
    SIrrlichtCreationParameters p;
    p.DriverType = video::EDT_OPENGL;
    p.WindowSize = core::dimension2d<u32>(bench::kWidth, bench::kHeight);
    p.Bits = 24;
    p.ZBufferBits = 16;
    p.Stencilbuffer = true;
    p.AntiAlias = bench::kShadowSamples;
    p.Vsync = false;
    IrrlichtDevice* device = createDeviceEx(p);
    if (!device) return 1;
    video::IVideoDriver* driver = device->getVideoDriver();
    scene::ISceneManager* smgr = device->getSceneManager();
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    printf("peer    samples %d, Irrlicht %s stencil shadow volumes\n", samples, device->getVersion());

    const std::vector<uint8_t> pixels = bench::texturePixels();
    video::IImage* image = driver->createImageFromData(video::ECF_R8G8B8, core::dimension2d<u32>(256, 256),
                                                       const_cast<uint8_t*>(pixels.data()), false, false);
    video::ITexture* texture = driver->addTexture("checker", image);
    image->drop();

    const std::vector<bench::Scene> scenes = bench::makeScenes();
    const bench::Mesh wallMesh = bench::wall();
    for (int k : bench::kShadowScenes) {
        if (only >= 0 && k != only) continue;
        const bench::Scene& s = scenes[k];
        for (bool zfail : {true, false}) {
            smgr->clear();
            smgr->setAmbientLight(video::SColorf(0.2f, 0.2f, 0.2f));
            smgr->setShadowColor(video::SColor(153, 0, 0, 0));
            scene::ICameraSceneNode* camera = smgr->addCameraSceneNode(0, at(0, 0, 0), at(0, 0, -1));
            camera->setFOV(60 * core::DEGTORAD);
            camera->setAspectRatio(float(bench::kWidth) / bench::kHeight);
            camera->setNearValue(1);
            camera->setFarValue(80000);
            const float* L = bench::kShadowLight;
            smgr->addLightSceneNode(0, at(L[0], L[1], L[2]), video::SColorf(1, 1, 1), 5000);
            auto place = [&](const std::vector<const bench::Mesh*>& parts, const float* pos, const float* rot,
                             bool shadow) {
                scene::SMesh* mesh = meshOf(parts);
                scene::IMeshSceneNode* node =
                    smgr->addMeshSceneNode(mesh, 0, -1, at(pos[0], pos[1], pos[2]), {-rot[0], -rot[1], 0});
                mesh->drop();
                node->setMaterialTexture(0, texture);
                node->setMaterialFlag(video::EMF_LIGHTING, true);
                node->setMaterialFlag(video::EMF_TRILINEAR_FILTER, true);
                if (shadow) node->addShadowVolumeSceneNode(0, -1, zfail);
            };
            // The cube grid shares one mesh in the engine too (one copy per object there).
            for (const bench::Placed& o : s.objects) place(o.meshes, o.pos, o.rot, true);
            const float wallPos[3] = {0, 0, bench::kWallZ}, noRot[2] = {0, 0};
            if (bench::hasWall(k)) place({&wallMesh}, wallPos, noRot, false);
            auto frame = [&] {
                device->run();
                driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
                smgr->drawAll();
                driver->endScene();
            };
            const bench::FrameTimes t = bench::measureFrames(frame, seconds);
            printf("peer    %-24s %8.2f ms/frame  %7.2f ms cpu  %s  (%u primitives drawn)\n", s.name, t.wall,
                   t.cpu, zfail ? "z-fail (default)" : "z-pass          ", driver->getPrimitiveCountDrawn());
        }
    }
    device->drop();
    return 0;
}
