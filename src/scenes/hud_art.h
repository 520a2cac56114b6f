#pragma once
// The race display's own pictures, drawn by the program: the steering-wheel icon idle, on the
// throttle and on the brake.

namespace torvex {

/// Registers "volante", "volante_accelerate" and "volante_brake" with the sprite registry (unless all
/// three are there already).
void RegisterHudIcons();

}  // namespace torvex
