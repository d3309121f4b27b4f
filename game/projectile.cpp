#include "projectile.hpp"

namespace wendo {

Projectile::~Projectile() = default;

} // namespace wendo
