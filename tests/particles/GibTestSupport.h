#pragma once
// A stage with the particle library and one gib system installed, for the hit particle and the
// death effect tests; and the small gib files they write.
#include <string>
#include <vector>

#include "../actors/ActorsTestSupport.h"
#include "../stage/StageDrawTestSupport.h"
#include "particles/GibParticles.h"
#include "particles/Particle.h"
#include "particles/ParticlePool.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"

class GibWorld : public ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        ParticleEffectLibrary::Init();
        ASSERT_TRUE(stage->Init(16, 12, 60));
        stage->active = true;
        World_SeedVisualRandom(1);
        gibs.Init(true, 1.0f);
        Write("actors/target.xml", ActorFile("ai=\"Null\" friend_group=\"ENEMY\" hit_points=\"100\""));
    }
    void TearDown() override {
        gibs.Shutdown();
        gibs.Clear();
        ParticleEffectLibrary::SetDetailLevel(PARTICLE_DETAIL_DEFAULT);
        EngineSettings::Reset();
        ActorWorld::TearDown();
    }
    Actor* Spawn(float x, float y) {
        float at[3] = {x, y, 0};
        return stage->CreateActor(ActorType::Get("actors/target.xml", 1), at, 1, 0.0f);
    }
    // The live particles of one pool (bitmap or model).
    static std::vector<Particle*> Live(const ParticlePool* pool) {
        std::vector<Particle*> out;
        for (Particle* p = pool ? pool->live_head : nullptr; p; p = p->next) out.push_back(p);
        return out;
    }
    RecordingGraphics graphics;
    ParticleGibSystem gibs;
};

// "gib-list.xml" with the list "bits" (a 1023-character name and a lower-case blend among its
// bitmaps) and the decal groups "blood" and "empty".
inline std::string GibListXml() {
    std::string longName(1023, 'x');
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n"
           "<array id=\"GIBS\">"
           "<node id=\"bits\" bitmap_0=\"blood/a.png,2,0.5,ADDITIVE\" bitmap_2=\"" +
           longName +
           ",3\" "
           "bitmap_4=\"blood/b.png\" bitmap_7=\"blood/c.png,4,1,additive\" />"
           "</array>"
           "<array id=\"DECALS\"><node id=\"blood\" a=\"blood/splat.png\" /><node id=\"empty\" /></array>"
           "</root>\n";
}

// An actor type's GIBS_FULL array of the nodes given.
inline std::string GibArrays(const std::string& full) { return "<array id=\"GIBS_FULL\">" + full + "</array>"; }
