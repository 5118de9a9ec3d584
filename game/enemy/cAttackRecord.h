#pragma once
// What an enemy's hit step knows of the attack that hit it: the attack's source,
// and through it the unit that dealt the hit (a shell, a weapon, a character).
// Only the links the game's systems follow so far.

class cUnit;

/// The attacking side of a hit.
struct cAttackSource {
    cUnit* mpUnit = nullptr; ///< the unit that dealt the hit, or null
};

/// One attack received.
struct cAttackRecord {
    const cAttackSource* mpSource = nullptr; ///< where the attack came from, or null
};
