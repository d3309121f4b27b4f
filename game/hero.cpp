#include "hero.hpp"

namespace wendo {

Hero::~Hero() = default;

} // namespace wendo
