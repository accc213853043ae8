// How the building players (autoplay_player.h, pointer_player.h) write what
// they did in their progress lines: costs by resource name, places on the
// ground. Text only; it reads the level's resource names and nothing else.
#pragma once

#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace rd {

// "60 Gold 2 Gem"; "nothing" when every amount is 0.
std::string CostsText(const std::vector<int>& cost);
// "(13.0, -4.0)": x and z, the ground's two axes.
std::string PlaceText(glm::vec3 p);

}  // namespace rd
