#pragma once
// Load control by enemy count.
//
// In the many-enemy difficulty (4) the game keeps the rendering and effect load
// down: from `mEnemyNumShadowThreshold` live enemies on, enemies stop casting
// shadows (`isSuppressed`), and in two crowded rooms the hit effects of one of
// the Kaedric character's shells show only once in `mZetsuCountThreshold` hits
// (`isHitEffectSuppressed`). Enemies count themselves in at start-up and out at
// death; the room area resets the count when it goes.
//
// Threads: called from unit code without the system lock, as the counters are
// only ever changed on the game thread.

#include "engine/app/cSystem.h"

#include <cstdint>

class cUnit;
class uEnemy;
struct cAttackRecord;

class sProcessCtrl : public cSystem {
    ZR_DTI_DECLARE(sProcessCtrl)

    /// The highest enemy count kept.
    static constexpr int32_t ENEMY_NUM_MAX = 10000;

    /// Publishes the instance.
    sProcessCtrl();
    ~sProcessCtrl() override;

    /// The one instance, or null.
    [[nodiscard]] static sProcessCtrl* getInstance() { return spInstance; }

    void createProperty(ZrPropertyList* list) override;

    /// An enemy became live; the count stops at `ENEMY_NUM_MAX`.
    void addEnemy();
    /// An enemy died; the count stops at 0.
    void removeEnemy();
    /// The room was left: no live enemies.
    void reset() { mEnemyNum = 0; }

    /// Whether `unit` casts no shadow: only with shadow quality 0, 1 or 3 at difficulty 4.
    /// Room 302 suppresses every unit and darkens its material; room 306 keeps the shadows
    /// of `uEm011` and `uEm012` and drops those of `uEm013` (exact classes); elsewhere the
    /// live enemy count decides.
    [[nodiscard]] bool isSuppressed(cUnit* unit) const;

    /// Whether one hit effect on `enemy` is skipped: hits of a `uPlKaedricShell_ZettoDamage`
    /// at difficulty 4 with more than 30 enemies in rooms 12 and 301 show one in
    /// `mZetsuCountThreshold`. The counter keeps its value across rooms.
    [[nodiscard]] bool isHitEffectSuppressed(uEnemy* enemy, int32_t value, const cAttackRecord* attack,
                                             int32_t value2);

    int32_t mEnemyNum = 0;
    int32_t mEnemyNumShadowThreshold = 6;
    bool mbEffectSuppression = true;
    int32_t mZetsuCountThreshold = 10;

    /// Thinned hit effects counted toward the next one shown.
    [[nodiscard]] int32_t getHitEffectCount() const { return mHitEffectCount; }

private:
    static sProcessCtrl* spInstance;
    int32_t mHitEffectCount = 0;
};
