// The interaction tips in the game: which player gets the tip over an actor, the faint prompt and
// the detailed text with the button picture, the keycard lines of locked doors, and the "use" tip
// at level exits. The texts and their markup come from the tips' logic (HudTipsBridge.h).
#include <math.h>
#include <stdio.h>

#include <string>
#include <unordered_map>

#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAttributesData.h"
#include "core/Log.h"
#include "framework/CindervaleGame.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsTypes.h"
#include "graphics/HighLevelRenderer.h"
#include "graphics/Text.h"
#include "player/ActorAIPlayerControlled.h"
#include "player/CindervalePlayer.h"
#include "screens/GameHUD.h"
#include "screens/HudTipsBridge.h"
#include "screens/InteractionTipsGame.h"
#include "screens/LevelInventoryPanel.h"
#include "stage/KeyValueStore.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"
#include "stage/StageObject.h"
#include "ui/Localization.h"
#include "ui/components/UIWidget.h"

namespace {

const float kPi = 3.14159265358979f;
// These numbers are positions in the word list of InteractionTips::InteractionTypeFromName and
// have to change along with it.
const int kTypeAutodoc = 4, kTypePowercell = 9, kTypeLockedDoor = 11, kTypeRescue = 15, kTypeCollectible = 17;
const int kTypeNone = 19;

// Drives the bobbing and pulsing here: sinf(kPi * Seconds()) repeats every 2 seconds, and since
// the actors share this clock they move in step.
float Seconds() { return static_cast<float>(UIWidget_UIClock()) * 0.001f; }

// The player's device kind as the tips read it: 0 keys and mouse, 1 gamepad, 2 touch, 4 none.
int DeviceOf(const CindervalePlayer* player) {
    const int device = player->last_device_kind;
    // Values outside 0..2 fold into 4, so callers have a single number to test for "no known
    // device".
    return device >= 0 && device <= 2 ? device : 4;
}

bool TrackDestroyed(const Actor* actor) {
    return actor->key_values && actor->key_values->GetBoolean("track_destroyed", false);
}

// Gives the untranslated tip text, or an empty string when the actor offers none. Both Priority
// and UpdateActorTip take empty as "no tip", so a condition added here also hides the prompt and
// the pulse, except that tracked actors keep their prompt.
std::string TipText(const Actor* actor, const CindervaleActorAttributesData* data) {
    if (!data) return std::string();
    // A rescue's text is fixed here and not looked up by type; its "{k_use}" tag makes the use
    // button the one shown.
    if (data->interaction_type == kTypeRescue) return actor->GetCindervaleState() ? "{k_use}RESCUE" : "";
    if (data->interaction_type == kTypeNone) {
        // An actor without an interaction type still gets a tip when it is a weapon, booster or
        // cyber upgrade to pick up.
        const int c = data->collectible_type;
        if (c != COLLECTIBLE_WEAPON && c != COLLECTIBLE_BOOSTER && c != COLLECTIBLE_CYBER_UPGRADE) return std::string();
    }
    if (!actor->type || !actor->type->name.Get()) return std::string();
    // A small elevator offers its tip only while the game leaves it enabled on the actor.
    if (actor->type->name == "actors/elevator-small.xml" && data->interaction_tip.Length() == 0) return std::string();
    return HudTips::TipTextForType(actor->type->name.Get());
}

// The results follow the order of InteractionTips::Kind: 2 power cell, 3 collectible, 4 rescue, 0
// other. Kind 1, the paired one, is not produced here.
int KindOf(int interactionType) {
    switch (interactionType) {
        case kTypePowercell:
            return 2;
        case kTypeCollectible:
            return 3;
        case kTypeRescue:
            return 4;
        default:
            return 0;
    }
}

// Measured in all three axes. A NaN coordinate makes the result NaN, which the "less than" range
// tests then reject.
float DistanceTo(const Actor* from, const float p[3]) {
    float q[3];
    from->GetWorldPosition(q);
    const float dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
    return sqrtf(dx * dx + dy * dy + dz * dz);
}

// How strongly this actor's tip shows for one player: 0 none, 1 prompt, 2 detailed text. A player
// without an actor, or an actor without attributes, gives 0. GameHud_DrawActorTip compares the
// results between players, and UpdateActorTip needs one above 0.
int Priority(Actor* actor, CindervalePlayer* player) {
    Actor* own = player ? player->GetActor() : nullptr;
    CindervaleActorAttributesData* data = CindervaleActorAttributesData::Of(actor);
    if (!own || !data) return 0;
    float p[3];
    actor->GetWorldPosition(p);
    PlayerState* state = ActorAIPlayerControlled::StateOf(own);
    const bool useTarget = state && state->useTarget.Get() == actor;
    // Worked out for every actor but only weighed for rescues: a civilian without hit points
    // offers no tip.
    const bool rescueAllowed = actor->hitPoints > 0.0f;
    return HudTips::Priority(KindOf(data->interaction_type), TrackDestroyed(actor), !TipText(actor, data).empty(),
                             false, DistanceTo(own, p), useTarget, rescueAllowed);
}

// A line of tip text on its soft plate, drawn as text whatever it holds.
void DrawTipText(const char* text, float x, float y, float depth) {
    vq_font_t* font = GameHud_SmallFont();
    // Leaves before any render state is touched, so callers may pass an empty line to draw
    // nothing.
    if (!font || !text || !text[0]) return;
    const int saved = VQ_Graphics_GetRenderStateBool(2);
    VQ_Graphics_SetRenderStateBool(2, 0);
    GameHud_BeginPlainText(depth);
    const float one = 1.0f;
    VQ_Graphics_SetColor(&one, &one, &one);
    float w = 0.0f, h = 0.0f;
    // The text is measured first because the plate is sized from it and has to be drawn beneath
    // it: a text of 100 by 20 gets a plate of 133 by 36.
    VQ_Graphics_GetTextSize(font, &w, &h, "%s", text);
    GameHud_DrawCentredQuad(GameHud_Bitmap(kHudInterlaceSoft), x, y, 1.33f * w, 1.8f * h, 0xb2ffffffu);
    float tx = x, ty = y;
    VQ_Graphics_DrawText(font, &tx, &ty, "%s", text);
    VQ_Graphics_SetRenderStateBool(2, saved);
}

void DrawPrompt(Actor* actor, CindervalePlayer* player, float tipAlpha) {
    float p[3];
    actor->GetWorldPosition(p);
    const float qx = p[0], qy = p[1] - 16.0f;
    const float one = 1.0f;
    VQ_Graphics_SetColor(&one, &one, &one);
    const float b = sinf(-kPi * Seconds());
    // A radius of 30 gives -80, swinging between -90 and -70. The sine is negated, so the depth is
    // lowest when the picture is largest.
    float depth = -20.0f - 2.0f * actor->sphereRadius + 10.0f * b;
    VQ_Graphics_SetDepth(&depth);
    const int device = DeviceOf(player);
    // Key 2 is the neutral "k_none" picture: the prompt shows that something can be done here, and
    // the button itself appears only in the detailed tip. Without a known device there is no
    // picture.
    vq_bitmap_t* image = device != 4 ? GameHud_OptionalBitmap(HudTips::ButtonImageName(2, device).c_str()) : nullptr;
    if (image) {
        VQ_Graphics_SetRenderStateBool(2, 0);
        // m runs from -1 to 1, so v runs from 0 to 1/3. The base picture scales from 0.85 to about
        // 1.18 at a steady half of tipAlpha.
        const float m = sinf(kPi * Seconds()), v = (m + 1.0f) / 6.0f;
        float alpha = tipAlpha * 0.5f, angle = 0.0f, scale = 0.85f + v;
        float x = qx, y = qy;
        VQ_Graphics_SetAlpha(&alpha);
        VQ_Graphics_DrawBitmapRS(image, &x, &y, &angle, &scale);
        VQ_Graphics_SetBlend(VQ_BLEND_ADDITIVE);
        // The additive copy on top makes the glow: its alpha goes from 0.01 to about 0.68 of
        // tipAlpha as the picture grows, and it is drawn 0.1 larger in scale.
        alpha = (2.0f * v + 0.01f) * tipAlpha;
        scale = 0.95f + v;
        VQ_Graphics_SetAlpha(&alpha);
        VQ_Graphics_DrawBitmapRS(image, &x, &y, &angle, &scale);
        VQ_Graphics_SetRenderStateBool(2, 1);
    }
    if (image && actor->type && actor->type->name == "actors/sarcophagus-open.xml") {
        const char* enter = LocalizationManager::LocalizeMapped("ENTER_TO_USE", true);
        DrawTipText(enter, qx, qy - 52.0f + 6.0f * sinf(kPi * Seconds()), depth);
    }
    // Independent of the picture above, so a player with no known device still sees the target
    // ring. Its alpha is a fixed 0.5, which keeps it visible at distances where tipAlpha has
    // reached 0.
    if (TrackDestroyed(actor)) {
        if (vq_bitmap_t* ring = GameHud_OptionalBitmap("ui/gfx/target.png")) {
            depth = -130.0f;
            // One full turn a second, while the scale swings between about 0.52 and 1.18 every two
            // seconds.
            float alpha = 0.5f, angle = 2.0f * kPi * Seconds(), scale = 0.85f + sinf(kPi * Seconds()) / 3.0f;
            float x = qx, y = qy;
            VQ_Graphics_SetDepth(&depth);
            VQ_Graphics_SetRenderStateBool(2, 0);
            VQ_Graphics_SetBlend(VQ_BLEND_ADDITIVE);
            VQ_Graphics_SetAlpha(&alpha);
            VQ_Graphics_DrawBitmapRS(ring, &x, &y, &angle, &scale);
            VQ_Graphics_SetRenderStateBool(2, 1);
        }
    }
    // Alignment, depth, blend and alpha are shared drawing state, so they are set back to plain
    // values for whatever is drawn next.
    const int32_t left = 0;
    const float zero = 0.0f;
    VQ_Graphics_SetTextAlign(&left);
    VQ_Graphics_SetDepth(&zero);
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
    VQ_Graphics_SetAlpha(&one);
}

// The keycard door's line: the key's colour and icon, and whether the player holds enough.
std::string KeycardLine(const Actor* actor, const CindervaleActorAttributesData* data, const char* buttonImage) {
    char name[32];
    snprintf(name, sizeof name, "KEYCARD_%d", data->color);
    // Keycards are found by a name built from the door's colour number: colour 3 looks up
    // "KEYCARD_3".
    const ItemDefinition* key = LevelInventoryPanel::FindDefinition(name);
    float scale = 1.0f;
    if (!key && actor->key_values) {
        // A door keyed to a collectible shows that collectible's icon, smaller.
        const char* collectible = actor->key_values->GetString("collectible_key", nullptr);
        key = collectible ? LevelInventoryPanel::FindDefinition(collectible) : nullptr;
        scale = 0.6f;
    }
    // With neither a keycard nor a collectible definition the line stays empty, and the door shows
    // no detailed text.
    if (!key) return std::string();
    const int need = 1;  // the door's own requirement comes with the door behaviour
    const std::string hex = HudTips::HexColour(key->colour);
    const bool holds = GetCindervaleGame().HasKeycards(data->color, need);
    // A definition without a named icon falls back to the general key picture.
    const char* icon = key->icon && key->icon->name ? key->icon->name : "ui/gfx/lit_key.png";
    return HudTips::KeycardText(holds, need, hex.c_str(), buttonImage, icon, scale, LocalizationManager::IsEnabled());
}

void DrawDetailedTip(Actor* actor, CindervalePlayer* player) {
    CindervaleActorAttributesData* data = CindervaleActorAttributesData::Of(actor);
    Actor* own = player->GetActor();
    if (!data || !own) return;
    // Type 0 is the elevator: once the player stands inside it, its tip is no longer drawn.
    if (data->interaction_type == 0 && Actor::ContainsActorInBox(actor, own, 0.0f)) return;
    float p[3];
    actor->GetWorldPosition(p);
    const float depth = -20.0f - 2.0f * actor->boundsHalfExtents[2];
    const float ty = p[1] - 20.0f + 6.0f * sinf(kPi * Seconds());
    // Kept in a local so that the pointer given to LocalizeKey stays valid for the rest of the
    // function.
    const std::string tip = TipText(actor, data);
    const char* translated = LocalizationManager::LocalizeKey(tip.c_str());
    // Unlike the prompt, the detailed tip falls back to the keyboard and mouse pictures when the
    // device is not known.
    const int device = DeviceOf(player) == 4 ? 0 : DeviceOf(player);
    // The key comes from the translated text, the one that is drawn, so the picture matches the
    // tag the translation holds.
    const std::string image = HudTips::ButtonImageName(HudTips::TipKey(translated), device);
    std::string line;
    // The first case that fits decides the line, and there is no falling through: a keyed door
    // whose KeycardLine is empty draws nothing, even if it has a tip text. The full-health and
    // hacker messages replace the ordinary tip in the same way.
    if (data->interaction_type == kTypeLockedDoor && data->color > 0) {
        line = KeycardLine(actor, data, image.c_str());
    } else if (data->interaction_type == kTypeAutodoc && player->IsAtFullHealth()) {
        line = LocalizationManager::LocalizeMapped("txt_health_full", true);
    } else if (data->hacker_required && !player->GetRoleLevel()->hacking_tool) {
        line = LocalizationManager::LocalizeMapped("txt_must_be_hacker", true);
    } else if (translated && translated[0] && !image.empty()) {
        line = HudTips::DetailedText(translated, image.c_str());
    }
    DrawTipText(line.c_str(), p[0], ty, depth);
}

}  // namespace

void GameHud_SetUpTips() { HudTips::SetUp(); }

void GameHud_DrawActorTip(Actor* actor) {
    CindervaleGame& game = GetCindervaleGame();
    if (!actor || game.GetNumPlayers() == 0 || !CindervaleActorAttributesData::Of(actor)) return;
    CindervalePlayer* best = nullptr;
    int bestPriority = 0;
    for (int i = 0; i < game.GetNumPlayers(); ++i) {
        CindervalePlayer* player = game.GetPlayer(i);
        Actor* own = player ? player->GetActor() : nullptr;
        // Written as a negated "greater than" so that hit points of NaN also count as not alive.
        if (!own || !(own->hitPoints > 0.0f)) continue;
        const int priority = Priority(actor, player);
        // Only a higher priority replaces the choice, so on a tie the player with the lower index
        // keeps the tip. Starting from 0 leaves out players for whom the actor has none.
        if (priority > bestPriority) best = player, bestPriority = priority;
    }
    if (!best) return;
    float p[3];
    actor->GetWorldPosition(p);
    // Needed although priorities check the distance: a tracked actor gets priority 1 before that
    // check, so one at a NaN position can get this far.
    if (!isfinite(p[0]) || !isfinite(p[1]) || !isfinite(p[2])) return;
    if (bestPriority == 2) {
        DrawDetailedTip(actor, best);
        return;
    }
    CindervaleActorAttributesData* data = CindervaleActorAttributesData::Of(actor);
    // The box is widened by 15 units, so the prompt goes away shortly before the player is fully
    // inside.
    const bool inside = Actor::ContainsActorInBox(actor, best->GetActor(), 15.0f);
    // A tracked actor shows its prompt regardless. Otherwise the player must be outside the box
    // and, where a hacker is required, own the hacking tool.
    if (TrackDestroyed(actor) || (!inside && (!data->hacker_required || best->GetRoleLevel()->hacking_tool)))
        DrawPrompt(actor, best, HudTips::Alpha(DistanceTo(best->GetActor(), p)));
}

namespace InteractionTips {

void UpdateActorTip(Actor* actor, CindervalePlayer* player) {
    CindervaleActorAttributesData* data = CindervaleActorAttributesData::Of(actor);
    Actor* own = player ? player->GetActor() : nullptr;
    if (!data || !own || !actor->type) return;
    float p[3];
    actor->GetWorldPosition(p);
    if (!isfinite(p[0]) || !isfinite(p[1]) || !isfinite(p[2])) return;
    // Actors of one type share the pulse's timer, as they share their tip.
    static std::unordered_map<const ActorType*, float> timers;
    static ParticleEffect* pulse = nullptr;
    if (!pulse) pulse = ParticleEffectLibrary::GetEffect("effects/interaction_fx_low.xml");
    // A type seen for the first time starts at 0. The timer goes on counting while no pulse is
    // due, so a player who comes into range after a while gets one at once.
    float& timer = timers[actor->type];
    timer += GameHud_LastFrameSeconds();  // the update hook passes no frame time
    const float d = DistanceTo(own, p);
    // The comparison is negated so that a NaN distance is rejected too. The plain number tests
    // come first, which spares most calls building the tip text.
    if (!(d < 240.0f) || timer < 0.2f || TipText(actor, data).empty() || Priority(actor, player) <= 0) return;
    // Reset before the reach test, so an actor the player cannot use at the moment still takes up
    // the type's interval.
    timer = 0.0f;
    const bool reachable = !Actor::ContainsActorInBox(actor, own, 15.0f) &&
                           (!data->hacker_required || player->GetRoleLevel()->hacking_tool);
    if (!TrackDestroyed(actor) && !reachable) return;
    Stage* stage = actor->stage;
    if (!stage || !pulse) return;
    // The same base depth as the prompt's, without its swing.
    const float at[3] = {p[0], p[1], -20.0f - 2.0f * actor->sphereRadius};
    const float angles[3] = {0.0f, 0.0f, actor->transform.node.GetAngle()};
    const float delay = 0.0f;
    ParticleEffectLibrary::SpawnEffect(pulse, &stage->particles, at, angles, &delay, actor, false);
}

void DrawUseTip(StageObject* marker, CindervalePlayer* player) {
    if (!marker || !player) return;
    const int device = DeviceOf(player);
    // No fallback picture here, unlike DrawDetailedTip: without a known device the exit shows no
    // tip.
    if (device == 4) return;
    const std::string image = HudTips::ButtonImageName(0, device);
    const std::string line = HudTips::DetailedText(LocalizationManager::LocalizeKey("{k_use}"), image.c_str());
    float p[3];
    marker->GetWorldPosition(p);
    // Only x and y are checked, because z is not used: the depth is a fixed -100.
    if (!isfinite(p[0]) || !isfinite(p[1])) return;
    // Bobs 6 units either way around 20 units off the marker, from p[1] - 26 to p[1] - 14.
    DrawTipText(line.c_str(), p[0], p[1] - 20.0f + 6.0f * sinf(kPi * Seconds()), -100.0f);
}

}  // namespace InteractionTips
