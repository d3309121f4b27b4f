#include "zombie.hpp"
