// The player's life as the floors below the level controller need it: the
// perk system gains life, raises the cap and reads both. The level
// controller sits above the perks, so it implements this face and the perk
// manager finds it among the scene's components.
//
// It holds no state of its own; a scene without a controller has no life
// (Find answers null) and a life perk there changes nothing.
#pragma once

namespace rd {

class Engine;

class LevelLife {
 public:
  virtual ~LevelLife() = default;
  virtual int PlayerLife() const = 0;
  virtual int PlayerLifeCap() const = 0;  // 0 or less: no cap
  virtual void GainLife(int val) = 0;
  virtual void IncreaseLifeCap(int val) = 0;

  // The first component of the live scene (inactive ones included) that
  // implements the face, or null.
  static LevelLife* Find(const Engine& engine);
};

}  // namespace rd
