/*
 * Adapts a source that can fail to UniformBelow, carrying the error past an optional that cannot
 * hold it.
 */
#include "draws/draw_below.h"

#include "draws/uniform_draw.h"

namespace glimrax {

RandomDraw DrawBelow(RandomSource& source, std::uint32_t bound) {
  // UniformBelow requires a bound of at least 2; this path takes no bits from the source.
  if (bound <= 1) return {};
  SystemError error;
  const std::optional<std::uint32_t> value =
      UniformBelow(bound, [&source, &error]() -> std::optional<std::uint32_t> {
        const RandomDraw bits = source.NextBits();
        if (!bits.error.ok()) {
          error = bits.error;
          return std::nullopt;
        }
        return bits.value;
      });
  return value ? RandomDraw{*value, {}} : RandomDraw{0, error};
}

}  // namespace glimrax
